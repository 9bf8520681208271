// How this run reaches an entry of a folder by its one name, chosen once a run: through the
// attribute calls on (folder, name), where the kernel has them; else through an O_PATH
// descriptor of the entry and the path calls on /proc/self/fd/<n>, which lead to exactly that
// inode; else not at all, since every other way goes through a path that a rename or a link can
// redirect.
#pragma once

enum class XAEntryWay { EntryCalls, ProcDescriptors, Neither };

// The way of this run: found out on the first call (an entry call that fails with ENOSYS says
// the kernel has none; /proc/self/fd must be a mounted /proc) and kept. The environment
// variable XA_ENTRY_WAY set to "entry", "proc" or "none" chooses instead, so that each way can
// be tried on one machine.
XAEntryWay XAEntryWayOfThisRun();

// The way as the first call finds it, without keeping it.
XAEntryWay XAEntryWayFind();

// Makes way the way of the rest of the run, as XA_ENTRY_WAY would.
void XAEntryWayForce(XAEntryWay way);
