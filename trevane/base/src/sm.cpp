// Fatal errors, the exit-handler list, the signal routine and the ^C flag.
#include "trevane/sm.h"

#include <csignal>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>

#include "trevane/sh.h"

// One node of the handler list, allocated by SM_AtExit and freed by SM_DelExit.
struct SM_Registration {
    SM_Handler handler;
    void* context;
    SM_Registration* next;
};

namespace {

// SM_AtExit pushes at the head, so runHandlers calls the newest registration first.
SM_Registration* g_handlers = nullptr; // newest first
// volatile sig_atomic_t, so ctlcHandler may set it from within a signal.
volatile sig_atomic_t g_aborted = 0;

void runHandlers(int reason)
{
    for (SM_Registration* r = g_handlers; r != nullptr; r = r->next)
        r->handler(reason, r->context);
}

void exitRoutine()
{
    runHandlers(SM_REASON_EXIT);
}

// Installed with SA_RESETHAND: after the handlers the signal's default action applies. The signal
// is raised again so that the process ends as the signal asks (a fault re-runs its instruction
// and meets the default action anyway).
void signalRoutine(int signalNumber)
{
    runHandlers(SM_REASON_SIGNAL);
    std::raise(signalNumber);
}

void ctlcHandler(int)
{
    // Only records the ^C; callers poll it through SM_Aborted and reset it with SM_ClearAbort.
    g_aborted = 1;
}

} // namespace

extern "C" {

void SM_Exception(const char* text) noexcept
{
    // Flushed first because abort does not flush stdio buffers. Once SM_Initialise has run, the
    // SIGABRT that abort raises reaches signalRoutine.
    std::printf("\nProgram Exception : %s\n", text);
    std::fflush(stdout);
    std::abort();
}

void SM_FatalError(const char* text) noexcept
{
    std::fprintf(stderr, "\n** FATAL ERROR **\n%s\n", text);
    // exit runs the atexit routines, so the registered handlers see SM_REASON_EXIT if
    // SM_Initialise has run.
    std::exit(1);
}

SM_Registration* SM_AtExit(SM_Handler handler, void* context) noexcept
{
    auto* r = static_cast<SM_Registration*>(SH_NameAllocate(sizeof(SM_Registration), "SM:EXIT_HANDLER"));
    r->handler = handler;
    r->context = context;
    r->next = g_handlers;
    g_handlers = r;
    return r;
}

int SM_DelExit(SM_Handler handler, void* context) noexcept
{
    // Walking a pointer to the link removes the head and inner nodes the same way. Only the first
    // node with both handler and context equal is freed.
    for (SM_Registration** link = &g_handlers; *link != nullptr; link = &(*link)->next) {
        SM_Registration* r = *link;
        if (r->handler == handler && r->context == context) {
            *link = r->next;
            SH_Free(r);
            return 1;
        }
    }
    return 0;
}

SM_SignalFunction SM_EnableCtlcHandler(int enable) noexcept
{
    struct sigaction action {};
    struct sigaction previous {};
    // Disabling puts back the default action, not the handler that SM_Initialise installed.
    action.sa_handler = enable != 0 ? ctlcHandler : SIG_DFL;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets system calls interrupted by ^C resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    // Cleared on each call, so a ^C from before does not count.
    g_aborted = 0;
    sigaction(SIGINT, &action, &previous);
    // The handler that was replaced, so a caller can tell what was in force.
    return previous.sa_handler;
}

int SM_Aborted(void) noexcept
{
    return g_aborted != 0 ? 1 : 0;
}
void SM_ClearAbort(void) noexcept
{
    g_aborted = 0;
}

int SM_EnableInterrupts(int) noexcept
{
    std::printf("SM_EnableInterrupts: !! Not implemented !!\n");
    return 0;
}

void SM_Initialise(void) noexcept
{
    // A second call returns here, so exitRoutine is never registered with atexit twice.
    static bool initialised = false;
    if (initialised)
        return;
    initialised = true;
    if (std::atexit(exitRoutine) != 0)
        SM_Exception("SM: Failed to declare exit handler");
    struct sigaction action {};
    action.sa_handler = signalRoutine;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    // SIGINT is included here; a later SM_EnableCtlcHandler call replaces this routine for it.
    for (int signalNumber : {SIGABRT, SIGFPE, SIGILL, SIGINT, SIGSEGV, SIGTERM}) {
        if (sigaction(signalNumber, &action, nullptr) != 0)
            SM_Exception("SM: Failed to declare signal handler");
    }
}

} // extern "C"
