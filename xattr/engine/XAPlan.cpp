#include "engine/XAPlan.h"

#include "engine/XAOptionRow.h"

void XAPlanRead(std::span<const XAOptionRow> rows, int argc, const char *const argv[],
                XAPlan *plan) {
    int position = 1;
    while (position < argc) {
        const XAOptionRow *row = XAOptionRowsFind(rows, argv[position]);
        if (row == nullptr || argc - position < 1 + row->operands) {
            return;
        }
        if (row->kind == XAOptionKind::Setting) {
            plan->switches |= row->switches;
            if (row->settle != nullptr && !row->settle(plan, argv + position)) {
                plan->usable = false;
            }
        }
        position += 1 + row->operands;
    }
}
