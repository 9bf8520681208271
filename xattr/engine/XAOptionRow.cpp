/*
 * Matches a typed argument against a table of option rows and, for the row found, checks the
 * operand count before calling its creator.
 */
#include "engine/XAOptionRow.h"

#include <cstring>

bool XAOptionRowSpelledBy(const XAOptionRow &row, const char *argument) {
    for (const char *spelling : row.spellings) {
        if (spelling == nullptr) {
            return false;
        }
        if (std::strcmp(spelling, argument) == 0) {
            return true;
        }
    }
    return false;
}

const XAOptionRow *XAOptionRowsFind(std::span<const XAOptionRow> rows, const char *argument) {
    for (const XAOptionRow &row : rows) {
        if (XAOptionRowSpelledBy(row, argument)) {
            return &row;
        }
    }
    return nullptr;
}

int XAOptionRowParse(const XAOptionRow &row, XAJobRef job, int count,
                     const char *const arguments[]) {
    // An option with one operand takes 2, so a count of 1 returns -1 before create could read a
    // missing operand.
    const int taken = 1 + row.operands;
    if (count < taken) {
        return -1;
    }
    if (row.create != nullptr) {
        row.create(job, arguments, row.layout);
    }
    return taken;
}
