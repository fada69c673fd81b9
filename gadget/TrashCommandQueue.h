#pragma once

#include <deque>
#include <functional>

// One trash command (a drop, an emptying) at a time, in the order they came:
// one that arrives while another runs waits for it. The running command's
// job handles events while it works, and a drop (XDND messages are no user
// input to hold back) or the tray menu's Empty would start inside it; it is
// taken on when that one returns.
class TrashCommandQueue final {
public:
    using Command = std::function<void()>;

    // `run` runs one command and reports what it throws, so that the ones
    // after it still run; `ending` says the program is ending, and then what
    // still waits is never run (never asked about, so it stays where it is).
    TrashCommandQueue(std::function<void(const Command&)> run, std::function<bool()> ending);

    // Runs `command` now, or after the running one and those before it.
    void Run(Command command);

private:
    std::function<void(const Command&)> run_;
    std::function<bool()> ending_;
    bool running_ = false;
    std::deque<Command> waiting_;
};
