#pragma once
// A management service made of fakes for the probe's exchange: it can fail or
// throw at any one step, hand out several objects, and counts the objects it
// has alive so a test can see that the probe released every one.

#include "core/wbem_interfaces.h"

#include <QString>
#include <QStringList>

namespace kestova::test {

struct FakeService {
    enum class Step {
        None,
        CreateLocator,
        ConnectServer,
        ExecQuery,
        NewEnum,
        EnumeratorLacksEnumVariant,  // the enumerator is no IEnumVARIANT
        Next,
        ElementLacksObject,  // the element is no ISWbemObject
        GetObjectText,
    };
    enum class Failure {
        ErrorCode,      // the step reports a failing HRESULT
        NullResult,     // the step reports success but hands out nothing
        StandardError,  // throws std::runtime_error
        Integer,        // throws an int
        Foreign,        // throws a type unrelated to std::exception
    };

    Step FailingStep = Step::None;
    Failure Kind = Failure::ErrorCode;
    QStringList Objects{
        QStringLiteral("\ninstance of Win32_PingStatus\n{\n\tResponseTime = 12;\n\tStatusCode = 0;\n};\n")};

    // What the probe did.
    int Alive = 0;    // fake objects not yet destroyed
    int Created = 0;  // fake objects ever made
    int TextsRead = 0;
    int ElementsHandedOut = 0;
    QString Server, NameSpace, Query, Language;

    SWbemLocatorFactory Factory();

    // Fails, throws or returns S_OK for `step`, as configured.
    HRESULT Enter(Step step);
};

}  // namespace kestova::test
