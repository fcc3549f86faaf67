#pragma once

#include "records/Expected.h"
#include "music/AppleEvent.h"
#include "music/Descriptor.h"
#include "music/ScriptErrorInfo.h"

#include <QString>
#include <functional>
#include <memory>
#include <optional>

// What runs a compiled script: it compiles one source text and then executes handler calls,
// sent as Apple events, on that script.
class ScriptHost
{
public:
    virtual ~ScriptHost() = default;

    // Compiles the source; no value when it compiled, else the error information.
    [[nodiscard]] virtual std::optional<ScriptErrorInfo> compile(const QString &source) = 0;
    // Executes an event on the compiled script: the result, or the error information.
    [[nodiscard]] virtual Expected<Descriptor, ScriptErrorInfo> execute(const AppleEvent &event) = 0;
};

// Makes a fresh host of one kind; a bridge that could not be made is tried again on a new one.
using ScriptHostMaker = std::function<std::unique_ptr<ScriptHost>()>;
