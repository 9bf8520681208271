// idbits: parse, search and free of a large generated report; the parse alone of a small
// report and of large reports of one short line repeated, with the tree's memory for each byte
// of report; and one whole live run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>

#include "IdbitsLinuxMachine.h"
#include "IdbitsMain.h"
#include "IdbitsSerial.h"
#include "ReportParse.h"

namespace {

constexpr int kDisks = 12000;
constexpr int kDisksPerSection = 100;
constexpr int kVolumesPerDisk = 3;

// A storage report in the system profiler's shape, about 25 lines per disk. Disk names are
// zero-padded so that the last one's volume is the only match for its name, found only after
// the whole tree has been walked.
const std::string &generatedReport() {
    static const std::string report = [] {
        std::string text;
        char line[1024];
        for (int disk = 0; disk < kDisks; ++disk) {
            if (disk % kDisksPerSection == 0) {
                text += "Serial-ATA:\n\n    Controller:\n\n      Vendor: Intel\n"
                        "      Link Speed: 6 Gigabit\n\n";
            }
            snprintf(line, sizeof line,
                     "        Disk %d:\n\n          Capacity: 1 TB (1,000,204,886,016 bytes)\n"
                     "          Model: WDC WD10EZEX-08WN4A0\n          Revision: 01.01A01\n"
                     "          Serial Number: WD-WCC4E%07d\n"
                     "          Native Command Queuing: Yes\n          Queue Depth: 32\n"
                     "          Removable Media: No\n          BSD Name: disk%06d\n"
                     "          Partition Map Type: GPT (GUID Partition Table)\n"
                     "          Volumes:\n",
                     disk, disk, disk);
            text += line;
            for (int volume = 1; volume <= kVolumesPerDisk; ++volume) {
                snprintf(line, sizeof line,
                         "            Volume %d:\n              Capacity: 300 GB\n"
                         "              File System: ext4\n"
                         "              BSD Name: disk%06ds%d\n"
                         "              Mount Point: /Volumes/v%d\n",
                         volume, disk, volume, volume);
                text += line;
            }
            text += "\n";
        }
        return text;
    }();
    return report;
}

void BM_ParseSearchFree(benchmark::State &state) {
    const std::string &report = generatedReport();
    char wanted[32];
    snprintf(wanted, sizeof wanted, "disk%06ds%d", kDisks - 1, kVolumesPerDisk);
    size_t lines = 0;
    for (char c : report) {
        lines += c == '\n';
    }
    for ([[maybe_unused]] auto _ : state) {
        FILE *stream = fmemopen(const_cast<char *>(report.data()), report.size(), "r");
        ReportNode *root = ReportCreateTree();
        ReportParse(stream, ReportTopNode(root));
        fclose(stream);
        char *serial = IdbitsCopySerial(root, wanted);
        ReportFreeTree(root);
        if (serial == nullptr) {
            state.SkipWithError("the last disk's serial was not found");
        }
        free(serial);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * report.size()));
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["MB"] = static_cast<double>(report.size()) / 1e6;
}
BENCHMARK(BM_ParseSearchFree)->Unit(benchmark::kMillisecond);

// A report of the system profiler's shape for a few disks: a few kilobytes, as a real one.
const std::string &smallReport() {
    static const std::string report = generatedReport().substr(0, 4096);
    return report;
}

// A report of one line repeated to about size bytes.
std::string repeatedLine(const char *line, size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() < size) {
        text += line;
    }
    return text;
}

// What the heap has handed out and not had back, in bytes.
size_t heapInUse() {
    struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Parses the report into a fresh tree and frees it; only the parse is timed. The counter
// tree_per_byte is the heap that the tree held, for each byte of the report.
void parseOnly(benchmark::State &state, const std::string &report) {
    size_t held = 0;
    for ([[maybe_unused]] auto _ : state) {
        size_t before = heapInUse();
        FILE *stream = fmemopen(const_cast<char *>(report.data()), report.size(), "r");
        ReportNode *root = ReportCreateTree();
        ReportParse(stream, ReportTopNode(root));
        fclose(stream);
        state.PauseTiming();
        held = heapInUse() - before;
        ReportFreeTree(root);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * report.size()));
    state.counters["tree_per_byte"] =
        static_cast<double>(held) / static_cast<double>(report.size());
}

void BM_ParseSmall(benchmark::State &state) {
    parseOnly(state, smallReport());
}
BENCHMARK(BM_ParseSmall)->Unit(benchmark::kMicrosecond);

// 100 MB of 14-byte lines, each a node with a key and a one-character value.
void BM_ParseSerialLines(benchmark::State &state) {
    static const std::string report = repeatedLine("    Serial: x\n", 100'000'000);
    parseOnly(state, report);
}
BENCHMARK(BM_ParseSerialLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// 25 MB of 3-byte lines, each a node with a one-character key and an empty value: the most
// nodes a byte of report can make.
void BM_ParseShortestLines(benchmark::State &state) {
    static const std::string report = repeatedLine("a:\n", 25'000'000);
    parseOnly(state, report);
}
BENCHMARK(BM_ParseShortestLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// One live-mode run on this machine: root device, report from /sys/block, parse, search and
// the ten lines (written to /dev/null).
void BM_LiveRun(benchmark::State &state) {
    FILE *sink = fopen("/dev/null", "w");
    IdbitsLinuxMachine machine("/");
    char program[] = "idbits";
    char *argv[] = {program, nullptr};
    for ([[maybe_unused]] auto _ : state) {
        benchmark::DoNotOptimize(IdbitsMain(1, argv, machine, sink, sink));
    }
    fclose(sink);
}
BENCHMARK(BM_LiveRun)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
