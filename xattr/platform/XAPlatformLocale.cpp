/*
 * Turns newlocale's null result into a refusal; *made is then null too.
 */
#include "platform/XAPlatformLocale.h"

#include <cerrno>

XAOutcome XAPlatformNewLocale(int mask, const char *name, locale_t *made) {
    *made = newlocale(mask, name, nullptr);
    return *made != nullptr ? XAOutcome::Done() : XAOutcome::Refusal(errno);
}
