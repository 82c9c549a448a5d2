// SPDX-FileCopyrightText: 2026 The Kestova developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "tests/support/stand_in_service.h"

#include <stdexcept>

namespace kestova::test {

namespace {

// Plays a management query exchange in memory: the factory hands out a locator, which leads to
// services, an object set, an enumerator and objects carrying the configured texts. Each of these
// calls asks Enter whether its step is set to fail, and hands something out only on S_OK. The
// objects share one StandInService by reference and count themselves in it, so it must outlive
// them. Its mutex guards only the holding of answers; the counters are atomics.
struct ForeignError {};

// Every object counts itself alive from construction to destruction.
class Counted : public virtual IUnknown {
public:
    explicit Counted(StandInService& service) : service_(service) {
        // Both counts rise together but only Alive falls again, so Alive at 0 with Created above 0
        // shows that objects were made and all destroyed.
        ++service_.Alive;
        ++service_.Created;
    }
    ~Counted() override { --service_.Alive; }

protected:
    StandInService& service_;
};

class Object : public ISWbemObject, public Counted {
public:
    Object(StandInService& service, QString text) : Counted(service), text_(std::move(text)) {}
    HRESULT GetObjectText_(int32_t, QString& text) override {
        if (const HRESULT hr = service_.Enter(StandInService::Step::GetObjectText); hr != S_OK) return hr;
        ++service_.TextsRead;
        text = text_;
        return S_OK;
    }

private:
    QString text_;
};

// Answers to IUnknown only: what an element or enumerator of the wrong kind is.
class Stranger : public Counted {
public:
    using Counted::Counted;
};

// Walks the configured texts by index, one element a call whatever count asks for. With one
// record, the first Next(1) returns S_OK with fetched 1, the second S_FALSE with fetched 0.
class Enumerator : public IEnumVARIANT, public Counted {
public:
    using Counted::Counted;
    HRESULT Next(uint32_t count, std::unique_ptr<IUnknown>& element, uint32_t& fetched) override {
        fetched = 0;
        if (const HRESULT hr = service_.Enter(StandInService::Step::Next); hr != S_OK) return hr;
        if (next_ >= service_.Objects.size() || count == 0) return S_FALSE;
        // This step never goes through Enter, so Kind plays no part: the call succeeds and counts
        // an element, but one without ISWbemObject.
        if (service_.FailingStep == StandInService::Step::ElementLacksObject)
            element = std::make_unique<Stranger>(service_);
        else
            element = std::make_unique<Object>(service_, service_.Objects[next_]);
        ++next_;
        ++service_.ElementsHandedOut;
        fetched = 1;
        return count == 1 ? S_OK : S_FALSE;
    }

private:
    qsizetype next_ = 0;
};

class ObjectSet : public ISWbemObjectSet, public Counted {
public:
    using Counted::Counted;
    HRESULT get__NewEnum(std::unique_ptr<IUnknown>& enumerator) override {
        if (const HRESULT hr = service_.Enter(StandInService::Step::NewEnum); hr != S_OK) return hr;
        if (service_.FailingStep == StandInService::Step::EnumeratorLacksEnumVariant)
            enumerator = std::make_unique<Stranger>(service_);
        else
            enumerator = std::make_unique<Enumerator>(service_);
        return S_OK;
    }
};

class Services : public ISWbemServices, public Counted {
public:
    using Counted::Counted;
    HRESULT ExecQuery(const QString& query, const QString& language, int32_t,
                      std::unique_ptr<ISWbemObjectSet>& result) override {
        // Counted before the wait, so a test can see that a query has begun while its answer is
        // held. The failure check follows the wait, so a held query also fails late.
        ++service_.Queries;
        service_.Query = query;
        service_.Language = language;
        service_.WaitWhileHeld();
        if (const HRESULT hr = service_.Enter(StandInService::Step::ExecQuery); hr != S_OK) return hr;
        result = std::make_unique<ObjectSet>(service_);
        return S_OK;
    }
};

class Locator : public ISWbemLocator, public Counted {
public:
    using Counted::Counted;
    HRESULT ConnectServer(const QString& server, const QString& nameSpace, const QString&, const QString&,
                          const QString&, const QString&, int32_t,
                          std::unique_ptr<ISWbemServices>& services) override {
        service_.Server = server;
        service_.NameSpace = nameSpace;
        if (const HRESULT hr = service_.Enter(StandInService::Step::ConnectServer); hr != S_OK) return hr;
        services = std::make_unique<Services>(service_);
        return S_OK;
    }
};

}  // namespace

// Each arg() fills the lowest-numbered marker left, so the order of the calls matters: Record(3,
// 0) gives ResponseTime 3 and StatusCode 0.
QString StandInService::Record(int responseTime, int statusCode) {
    return QStringLiteral(
               "\ninstance of Win32_PingStatus\n{\n\tAddress = \"127.0.0.1\";\n\tBufferSize = 32;\n"
               "\tResponseTime = %1;\n\tStatusCode = %2;\n\tTimeout = 1000;\n};\n")
        .arg(responseTime)
        .arg(statusCode);
}

void StandInService::HoldAnswers(std::chrono::milliseconds upTo) {
    const std::lock_guard lock(mutex_);
    hold_ = upTo;
}

void StandInService::Release() {
    {
        const std::lock_guard lock(mutex_);
        // A count rather than a flag, so a release made while no query waits is kept for the next
        // held one.
        ++releases_;
    }
    released_.notify_all();
}

void StandInService::AnswerAtOnce() {
    {
        const std::lock_guard lock(mutex_);
        // The wait's predicate tests hold_, so clearing it ends the waits in progress. Leftover
        // releases are dropped, or they would let queries through a later hold.
        hold_.reset();
        releases_ = 0;
    }
    released_.notify_all();
}

void StandInService::WaitWhileHeld() {
    std::unique_lock lock(mutex_);
    if (!hold_) return;
    // All waiters wake on a notification, but the lock is held again here, so one release lets one
    // query go; the others find the count at 0 and wait on.
    released_.wait_for(lock, *hold_, [&] { return releases_ > 0 || !hold_; });
    if (releases_ > 0) --releases_;
}

// S_FALSE differs from S_OK, so NullResult stops the calling methods before they create anything,
// just as an error code does.
HRESULT StandInService::Enter(Step step) {
    if (step != FailingStep) return S_OK;
    switch (Kind) {
        case Failure::ErrorCode:
            return WBEM_E_FAILED;
        // A success code with nothing handed out; the caller's pointer stays empty.
        case Failure::NullResult:
            return S_FALSE;
        case Failure::StandardError:
            throw std::runtime_error("service failed");
        case Failure::Integer:
            throw 42;
        case Failure::Foreign:
            throw ForeignError{};
    }
    return S_OK;
}

SWbemLocatorFactory StandInService::Factory() {
    return [this](std::unique_ptr<ISWbemLocator>& locator) -> HRESULT {
        if (const HRESULT hr = Enter(Step::CreateLocator); hr != S_OK) return hr;
        locator = std::make_unique<Locator>(*this);
        return S_OK;
    };
}

}  // namespace kestova::test
