// The settings of how values and names are chosen and written: --encoding and --match. Each is
// read into the plan by the first pass; the encoding's creator, called at its place by the
// argument loop, reports a name it does not know, once.
#pragma once

#include "engine/XAJob.h"
#include "engine/XAPlan.h"

// The settler of --encoding: arguments[1] named as text, hex or base64; false for another name.
bool XAPlanSettleEncoding(XAPlan *plan, const char *const arguments[]);
// The settler of --match: arguments[1] added to the plan's name patterns, or the plan marked
// out of memory.
bool XAPlanSettleMatch(XAPlan *plan, const char *const arguments[]);
// The creator of --encoding: makes nothing, and reports an encoding name it does not know.
void XAJobCheckEncoding(XAJobRef job, const char *const arguments[], int32_t layout);
// The creator of --match: reports a pattern that could not be kept.
void XAJobCheckMatch(XAJobRef job, const char *const arguments[], int32_t layout);
// Whether copy-all and delete-all take name: one that names matches, or with no pattern given
// only a user. name, so that no pattern never reaches the system's own attributes.
bool XANamesTakeForChange(const XANamePatterns &names, const char *name);
