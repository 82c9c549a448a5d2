// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

// No test may send a packet anywhere but to loopback or into a network
// namespace of its own. Every test, benchmark and script source that reaches
// the real network (the local management service, ICMP sockets, the
// program itself, the system ping) may name only loopback hosts in its
// string literals, unless it runs inside a namespace it creates. The whole
// suite also runs inside a namespace with only loopback: scripts/test-offline.sh.

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace {

// The repository, from this file's own path (tests/reliability/...).
QString RepositoryRoot() {
    QDir folder = QFileInfo(QString::fromUtf8(__FILE__)).absoluteDir();
    folder.cdUp();
    folder.cdUp();
    return folder.absolutePath();
}

bool IsLoopback(const QString& host) {
    const QString lower = host.toLower();
    return lower.startsWith(QStringLiteral("127.")) || lower == QStringLiteral("::1") ||
           lower == QStringLiteral("localhost") || lower.endsWith(QStringLiteral(".localhost")) ||
           lower.endsWith(QStringLiteral(".invalid"));
}

// The hosts a literal's text names: IPv4 and IPv6 addresses and names under
// the usual top-level domains. File names, times and versions are no hosts.
QStringList HostsIn(const QString& literal) {
    static const QRegularExpression hosts(
        QStringLiteral("(?<![\\w.:])(?:"
                       "\\d{1,3}(?:\\.\\d{1,3}){3}"                              // IPv4
                       "|[0-9A-Fa-f]{0,4}(?::[0-9A-Fa-f]{1,4})*::[0-9A-Fa-f:]*"  // IPv6 with ::
                       "|[0-9A-Fa-f]{1,4}(?::[0-9A-Fa-f]{1,4}){7}"               // full IPv6
                       "|(?:[A-Za-z0-9-]+\\.)+(?:com|org|net|io|de|es|edu|gov|info|local|lan|home|internal|"
                       "invalid|localhost)"
                       "|localhost"
                       ")(?![\\w.:])"));
    QStringList found;
    for (auto match = hosts.globalMatch(literal); match.hasNext();) found << match.next().captured();
    return found;
}

// The string literals of a C++, Python or shell source.
QStringList LiteralsIn(const QString& text) {
    static const QRegularExpression literals(
        QStringLiteral("\"(?:[^\"\\\\\\n]|\\\\.)*\"|'(?:[^'\\\\\\n]|\\\\.)*'"));
    QStringList found;
    for (auto match = literals.globalMatch(text); match.hasNext();) {
        const QString literal = match.next().captured();
        found << literal.mid(1, literal.size() - 2);
    }
    return found;
}

bool ReachesTheNetwork(const QString& text) {
    static const QRegularExpression markers(QStringLiteral(
        "local_locator\\.h|local_services\\.h|icmp_echo\\.h|icmp_socket\\.h|LocalWbemLocator|LocalServices|"
        "\\bsocket\\(|\\bsendto\\(|\\bping\\b -c|\"ping\"|app/kestova|kestova_executable|subprocess"));
    return markers.match(text).hasMatch();
}

bool MakesItsOwnNamespace(const QString& text) {
    static const QRegularExpression markers(
        QStringLiteral("unshare|CLONE_NEWNET|RunInPrivateNetwork|\\bsetns\\(|ip netns"));
    return markers.match(text).hasMatch();
}

// "file:literal: host" for every host a network-reaching source names that is
// not loopback.
QStringList ForeignHosts(const QString& path, const QString& text) {
    QStringList problems;
    if (!ReachesTheNetwork(text) || MakesItsOwnNamespace(text)) return problems;
    for (const QString& literal : LiteralsIn(text))
        for (const QString& host : HostsIn(literal))
            if (!IsLoopback(host)) problems << QStringLiteral("%1: \"%2\" names %3").arg(path, literal, host);
    return problems;
}

TEST(NetworkSafety, TheScannerTellsLoopbackFromOtherHosts) {
    struct Case {
        const char* literal;
        QStringList hosts;
    };
    const Case cases[] = {
        {"127.0.0.1", {"127.0.0.1"}},
        {"ping -c1 127.0.0.1", {"127.0.0.1"}},
        {"::1", {"::1"}},
        {"[fe80::1]:80", {"fe80::1"}},
        {"192.168.1.1", {"192.168.1.1"}},
        {"Address = \\\"10.0.0.7\\\";", {"10.0.0.7"}},
        {"www.example.com", {"www.example.com"}},
        {"nothing.invalid", {"nothing.invalid"}},
        {"localhost", {"localhost"}},
        {"2013/10/14 08:05:09 15", {}},
        {"20131014.log", {}},
        {"kestova.todo", {}},
        {"kestova::Exception", {}},
        {"1.2.3", {}},
    };
    for (const Case& test : cases)
        EXPECT_EQ(HostsIn(QString::fromUtf8(test.literal)), test.hosts) << test.literal;

    EXPECT_TRUE(IsLoopback("127.0.0.1") && IsLoopback("127.1.2.3") && IsLoopback("::1") &&
                IsLoopback("localhost") && IsLoopback("nothing.invalid"));
    EXPECT_FALSE(IsLoopback("192.168.1.1") || IsLoopback("0.0.0.0") || IsLoopback("::") ||
                 IsLoopback("1.1.1.1") || IsLoopback("www.example.com"));

    // A probe of a private host is flagged, the same probe inside a namespace
    // of its own or in a stand-in test without the real service is not.
    const QString probe =
        QStringLiteral("#include \"platform/wbem/local_locator.h\"\nProbe(\"192.168.1.1\");\n");
    EXPECT_EQ(ForeignHosts("a.cpp", probe).size(), 1);
    EXPECT_TRUE(ForeignHosts("b.cpp", probe + "RunInPrivateNetwork(network, probe);").isEmpty());
    EXPECT_TRUE(ForeignHosts("c.cpp", QStringLiteral("edtHost->setText(\"192.168.1.1\");")).isEmpty());
}

TEST(NetworkSafety, TestsThatReachTheNetworkNameOnlyLoopbackHosts) {
    const QString root = RepositoryRoot();
    ASSERT_TRUE(QFileInfo::exists(root + QStringLiteral("/tests/CMakeLists.txt"))) << root.toStdString();
    QStringList problems;
    int scanned = 0;
    for (const char* folder : {"tests", "bench", "fuzz", "scripts", ".ci"}) {
        QDirIterator files(root + QLatin1Char('/') + QLatin1String(folder), QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (!QRegularExpression(QStringLiteral("(\\.(cpp|h|py|sh)|/run)$")).match(path).hasMatch())
                continue;
            if (path.endsWith(QStringLiteral("network_safety_test.cpp"))) continue;  // its own examples
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            problems << ForeignHosts(QDir(root).relativeFilePath(path), QString::fromUtf8(file.readAll()));
            ++scanned;
        }
    }
    EXPECT_GT(scanned, 10);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(u'\n').toStdString();
}

}  // namespace
