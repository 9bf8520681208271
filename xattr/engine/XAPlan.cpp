/*
 * Walks the options once, gathering settings into the plan, and turns a plan and the run's outcome
 * into an exit status.
 */
#include "engine/XAPlan.h"

#include "engine/XAOptionRow.h"

void XAPlanRead(std::span<const XAOptionRow> rows, int argc, const char *const argv[],
                XAPlan *plan) {
    int position = 1;
    while (position < argc) {
        const XAOptionRow *row = XAOptionRowsFind(rows, argv[position]);
        if (row == nullptr) {
            return;
        }
        if (argc - position < 1 + row->operands) {
            // A rooted restore must never run as one that is not.
            if ((row->switches & XAPlanRooted) != 0) {
                plan->usable = false;
            }
            return;
        }
        if (row->kind == XAOptionKind::Setting) {
            plan->switches |= row->switches;
            // A refusal marks the plan unusable, but the walk goes on and later settings still
            // take effect.
            if (row->settle != nullptr && !row->settle(plan, argv + position)) {
                plan->usable = false;
            }
        }
        // From position 1, an option with one operand moves to 3, so its operand is never looked
        // up as an option.
        position += 1 + row->operands;
    }
}

int XAPlanExitStatus(const XAPlan &plan, bool unusable, bool wroteMessages) {
    if (!plan.has(XAPlanStrict)) {
        return 0;
    }
    // Tested first, so an unusable line that also wrote messages gives 2, not 1.
    if (unusable) {
        return 2;
    }
    return wroteMessages ? 1 : 0;
}
