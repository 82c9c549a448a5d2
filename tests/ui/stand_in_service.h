/*
 * Plays the whole query chain in memory: the factory yields a locator, which yields services, a
 * result set, an enumerator and at last one object with the record's text. Each link but the last
 * keeps a reference to the same StandInService, so the test's settings steer every stage and the
 * counters gather there. That struct must therefore outlive the factory and what comes out of it.
 */
#pragma once
// A stand-in for the management service: the window's probe asks it instead
// of the real one, so widget tests never send a packet. The test sets the
// record text it hands out, makes it give no record, or makes it fail.

#include "core/wbem_interfaces.h"

#include <QString>
#include <functional>
#include <memory>

namespace kestova::test {

struct StandInService {
    enum class Mode { Record, NoRecord, Unavailable };
    Mode Answer = Mode::Record;
    QString RecordText = QStringLiteral(
        "\ninstance of Win32_PingStatus\n{\n\tAddress = \"192.168.1.1\";\n\tBufferSize = 32;\n"
        "\tResponseTime = 3;\n\tStatusCode = 0;\n\tTimeout = 1000;\n};\n");
    int Queries = 0;
    QString LastQuery;
    // Runs inside the query, while the probe waits for its answer.
    std::function<void()> DuringQuery;

    SWbemLocatorFactory Factory();
};

namespace stand_in {

class Object : public ISWbemObject {
public:
    // Holds its own copy, so a later change to RecordText leaves a record already handed out as it
    // was.
    explicit Object(QString text) : text_(std::move(text)) {}
    HRESULT GetObjectText_(int32_t, QString& text) override {
        text = text_;
        return S_OK;
    }

private:
    QString text_;
};

class Enumerator : public IEnumVARIANT {
public:
    explicit Enumerator(StandInService& service) : service_(service) {}
    HRESULT Next(uint32_t count, std::unique_ptr<IUnknown>& element, uint32_t& fetched) override {
        fetched = 0;
        // Answer is read only here, so a DuringQuery that switches to NoRecord still empties the
        // running query.
        if (given_ || service_.Answer == StandInService::Mode::NoRecord || count == 0) return S_FALSE;
        given_ = true;
        element = std::make_unique<Object>(service_.RecordText);
        fetched = 1;
        // S_FALSE means fewer than asked: with count 2 the caller gets fetched 1 and S_FALSE, with
        // count 1 S_OK, and the next call fetches 0.
        return count == 1 ? S_OK : S_FALSE;
    }

private:
    StandInService& service_;
    bool given_ = false;
};

class ObjectSet : public ISWbemObjectSet {
public:
    explicit ObjectSet(StandInService& service) : service_(service) {}
    HRESULT get__NewEnum(std::unique_ptr<IUnknown>& enumerator) override {
        enumerator = std::make_unique<Enumerator>(service_);
        return S_OK;
    }

private:
    StandInService& service_;
};

class Services : public ISWbemServices {
public:
    explicit Services(StandInService& service) : service_(service) {}
    HRESULT ExecQuery(const QString& query, const QString&, int32_t,
                      std::unique_ptr<ISWbemObjectSet>& result) override {
        // Counted before DuringQuery runs, so a test can read Queries while the probe still waits.
        ++service_.Queries;
        service_.LastQuery = query;
        if (service_.DuringQuery) service_.DuringQuery();
        result = std::make_unique<ObjectSet>(service_);
        return S_OK;
    }

private:
    StandInService& service_;
};

class Locator : public ISWbemLocator {
public:
    explicit Locator(StandInService& service) : service_(service) {}
    HRESULT ConnectServer(const QString&, const QString&, const QString&, const QString&, const QString&,
                          const QString&, int32_t, std::unique_ptr<ISWbemServices>& services) override {
        // Unavailable fails at the connection, so no query is counted and LastQuery keeps its
        // value.
        if (service_.Answer == StandInService::Mode::Unavailable) return WBEM_E_FAILED;
        services = std::make_unique<Services>(service_);
        return S_OK;
    }

private:
    StandInService& service_;
};

}  // namespace stand_in

// Defined down here because it needs Locator complete; inline lets several sources include the
// header.
inline SWbemLocatorFactory StandInService::Factory() {
    return [this](std::unique_ptr<ISWbemLocator>& locator) -> HRESULT {
        locator = std::make_unique<stand_in::Locator>(*this);
        return S_OK;
    };
}

}  // namespace kestova::test
