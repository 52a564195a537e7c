/*
 * Raises errors as thrown ErrorRecord values, turns exceptions and processor faults back into such
 * records, and passes warnings, failures and log text to handlers that the host can replace.
 * rt_seh_filter runs a piece of work and answers with its error, if any; WarnOnError builds on it
 * to reduce that error to a warning. The handlers and the log level are atomics, so they can be
 * exchanged while other threads report.
 */
#include "runtime/error.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "platform/fault.h"

namespace veltrip {
namespace {

constinit std::atomic<ERR_MessageHandler> failure_handler = nullptr;
constinit std::atomic<ERR_MessageHandler> warning_handler = nullptr;
constinit std::atomic<ERR_LogHandler> log_handler = nullptr;
constinit std::atomic<uint32_t> log_level = 0;

void Report(ERR_MessageHandler handler, const char* kind, const char* message,
            SourceLocation where) {
  // A handler takes the place of the stderr line, which reads like "WARNING: text @ a.cpp # 12".
  if (handler) return handler(message, where.file, where.line);
  std::fprintf(stderr, "%s: %s @ %s # %d\n", kind, message, where.file, where.line);
}

ErrorRecord RecordOf(ErrorCode code, std::string_view message,
                     SourceLocation where = SourceLocation::Here()) {
  return {std::string(code.name()), std::string(message), where.file, where.line};
}

ErrorRecord ReportFault(const platform::ProcessorFault& fault) {
  if (fault.access_violation) {
    // Only the low 32 bits of the data address are printed: 0x7f0012345678 appears as 12345678.
    std::fprintf(stderr, "EXCEPTION_ACCESS_VIOLATION at %p %s %x\n", fault.instruction,
                 fault.writing ? "Writing:" : "Reading:",
                 static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fault.address)));
  } else {
    std::fprintf(stderr, "HARDWARE EXCEPTION 0x%x at %p\n", fault.signal, fault.instruction);
  }
  return {.code = std::string(kHardwareError.name())};
}

}  // namespace

void ERR_Raise(ErrorCode code, SourceLocation where) {
  ERR_RaiseMsg(code, code.definition(), where);
}

void ERR_RaiseMsg(ErrorCode code, std::string_view message, SourceLocation where) {
  throw RecordOf(code, message, where);
}

void rt_RethrowException(const ErrorRecord& error) { throw error; }

std::optional<ErrorRecord> rt_seh_filter(FunctionRef<void()> work) {
  try {
    // The work travels as a context pointer, so this lambda captures nothing and casts it back.
    const auto run = [](void* callable) { (*static_cast<FunctionRef<void()>*>(callable))(); };
    if (const auto fault = platform::CatchFault(run, &work)) return ReportFault(*fault);
    return std::nullopt;
  } catch (ErrorRecord& error) {
    return std::move(error);
  } catch (const std::bad_alloc&) {
    return RecordOf(Error::OutOfMemory, Error::OutOfMemory.definition());
  } catch (const std::length_error&) {
    // Has to be caught before std::exception, its base, which would make it a plain Failure.
    return RecordOf(Error::OutOfMemory, Error::OutOfMemory.definition());
  } catch (const std::exception& exception) {
    return RecordOf(Error::Failure, exception.what());
  }
}

// Answers true when the work ended without an error. The warning carries the caller's place.
bool WarnOnError(FunctionRef<void()> work, SourceLocation where) {
  const auto error = rt_seh_filter(work);
  if (error) rt_Warningf({"ignored exception %s:%s", where}, error->code, error->message);
  return !error;
}

void rt_Failure_Exit(const char* message, SourceLocation where) {
  Report(failure_handler, "FAILURE", message, where);
  std::exit(1);
}

void rt_Warning_Message(std::string_view message, SourceLocation where) {
  // A view need not end in a null character, but the handler gets a C string, hence the copy.
  Report(warning_handler, "WARNING", std::string(message).c_str(), where);
}

bool IsLogged(uint32_t mask) { return (log_level & mask) && log_handler; }

void LogText(uint32_t mask, const std::string& text) {
  // Loaded once, so that a handler removed by another thread cannot turn null between test and
  // call.
  if (const ERR_LogHandler handler = log_handler) handler(mask, text.c_str());
}

}  // namespace veltrip

ERR_MessageHandler ERR_SetFailureHandler(ERR_MessageHandler handler) {
  // Hands back the old handler, so that the caller can restore it; null brings back the stderr
  // line.
  return veltrip::failure_handler.exchange(handler);
}

ERR_MessageHandler ERR_SetWarningHandler(ERR_MessageHandler handler) {
  return veltrip::warning_handler.exchange(handler);
}

ERR_LogHandler ERR_SetLogHandler(ERR_LogHandler handler) {
  return veltrip::log_handler.exchange(handler);
}

uint32_t ERR_SetLogLevel(uint32_t mask) { return veltrip::log_level.exchange(mask); }
