/*
 * Writes fixed text piece by piece through the output object, all of it on the results stream. The
 * help printer runs the usage printer first and then adds the rows' own text, so the usage wording
 * is kept in one place.
 */
#include "engine/XAUsage.h"

#include "engine/XAOutput.h"

void XAPrintUsage(XAOutput &output) {
    // Each string carries its own line ends, as the loop adds none: a closing \n\n leaves a blank
    // line after an operation, a single \n continues it.
    static const char *const lines[] = {
        "usage: xattr <operation [options]> <files>\n",
        "       operations: --set --set-data --copy --delete --list --list-parseable\n\n",
        "            --set: [-s]  key value\n",
        "                   specify a key/value attribute pair\n\n",
        "       --set-data: [-sd] key path\n",
        "                   specify a key/value attribute pair\n",
        "                   the value is the data located at \"path\"\n",
        "                   the data has a maximum allowable size of 4K\n\n",
        "           --copy: [-c]  key path\n",
        "                   copy a key/value attribute pair from \"path\"\n\n",
        "         --delete: [-d -rm] key\n",
        "                   delete a key/value attribute pair\n\n",
        "           --list: [-l]  list all key/value attribute pairs\n\n",
        " --list-parseable: [-lp] list all key/value attribute pairs in a parseable format\n\n",
        "            --get: [-g]  print key/value pair\n\n",
        "  --get-parseable: [-gp] print key/value pair in a parseable format\n\n",
    };
    for (const char *line : lines) {
        output.literal(XAOutputStream::Results, line);
    }
}

// A row with null help is skipped, and an empty span leaves the usage text alone.
void XAPrintHelp(XAOutput &output, std::span<const XAOptionRow> rows) {
    XAPrintUsage(output);
    for (const XAOptionRow &row : rows) {
        if (row.help != nullptr) {
            output.literal(XAOutputStream::Results, row.help);
        }
    }
}
