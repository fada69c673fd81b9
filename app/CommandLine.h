#pragma once

#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The gadget's command line: --help and --version of its own, the toolkit's
// options (-platform, -display, -style ...) passed on to Qt, any other option
// refused. Words that are no option are ignored, as they always were.
enum class CommandLineRequest { Run, Help, Version, Refuse };

struct CommandLineChoice {
    CommandLineRequest request = CommandLineRequest::Run;
    std::string refused;  // the option that was not understood
};

// `args` without the program name.
CommandLineChoice ReadCommandLine(std::span<const char* const> args);

// The value the command line gives a Qt option ("platform", "display"),
// the last one when it is given twice; empty when it is not given.
std::string QtOptionValue(std::span<const char* const> args, std::string_view option);

// The words to hand to the toolkit: `argv` (the program's name first) with
// a Qt option's value attached after "=" ("-platform=xcb") given as the next
// word ("-platform", "xcb"), the one form Qt reads for every option (it
// would pass "-platform=xcb" over and start its default platform).
std::vector<std::string> QtArguments(std::span<const char* const> argv);

std::string UsageText(std::string_view program);

// Answers --help, --version and unknown options on `out` and `err`; returns the
// exit status when the program should end here, nothing when it should run.
std::optional<int> AnswerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
