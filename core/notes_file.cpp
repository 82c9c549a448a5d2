#include "core/notes_file.h"
#include "core/file_replace.h"

#include <QFileInfo>

namespace kestova {

namespace {

QString WithCrLfBreaks(QStringView text) {
    QString result;
    result.reserve(text.size() + text.size() / 16);
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            result += QLatin1String("\r\n");
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace

QString NotesFilePath(const QString& executablePath) {
    const qsizetype slash = executablePath.lastIndexOf(u'/');
    const qsizetype dot = executablePath.lastIndexOf(u'.');
    if (dot > slash) return executablePath.left(dot) + ".todo";
    return executablePath + ".todo";
}

std::optional<DecodedText> LoadNotesFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists() || info.isDir()) return std::nullopt;
    DecodedText decoded = DecodeText(ReadWholeFile(path));
    QStringView text(decoded.Text);
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    if (nul >= 0) text = text.left(nul);
    decoded.Text = WithCrLfBreaks(text);
    return decoded;
}

void SaveNotesFile(const QString& path, const QString& text, std::optional<TextEncoding> encoding) {
    ReplaceFile(path, EncodeText(text, encoding.value_or(TextEncoding::SystemDefault)));
}

}  // namespace kestova
