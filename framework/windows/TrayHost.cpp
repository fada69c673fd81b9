#include "framework/TrayHost.h"

// The taskbar's notification area is always there; Explorer, when it starts
// again, asks every program for its icons, which the toolkit answers.
bool TrayHostRuns()
{
    return true;
}

struct TrayHostWatch::Watches {};

TrayHostWatch::TrayHostWatch(QObject* parent, std::function<void(TrayHostKind)>)
    : QObject(parent), watches_(std::make_unique<Watches>())
{
}

TrayHostWatch::~TrayHostWatch() = default;
