// The pieces of a saved report are those that fgets with a 256-byte buffer reads, whatever the
// lengths of its lines and wherever they fall against the reader's own blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/types.h>
#include <vector>

#include "ReportPieceReader.h"

namespace {

std::vector<std::string> piecesByFgets(FILE *stream) {
    std::vector<std::string> pieces;
    char line[256];
    while (fgets(line, sizeof line, stream) != nullptr) {
        // fgets tells no length; the tests' texts hold no NUL where this is used.
        pieces.emplace_back(line);
    }
    return pieces;
}

std::vector<std::string> piecesByReader(FILE *stream) {
    std::vector<std::string> pieces;
    ReportPieceReader reader(stream);
    const char *piece = nullptr;
    size_t length = 0;
    while (reader.next(&piece, &length)) {
        pieces.emplace_back(piece, length);
    }
    return pieces;
}

std::vector<std::string> piecesOf(std::string text, bool byFgets) {
    FILE *stream = fmemopen(text.data(), text.size(), "r");
    std::vector<std::string> pieces = byFgets ? piecesByFgets(stream) : piecesByReader(stream);
    fclose(stream);
    return pieces;
}

std::string lines(std::initializer_list<size_t> lengths, bool lastNewline = true) {
    std::string text;
    char letter = 'a';
    for (size_t length : lengths) {
        text += std::string(length, letter) + "\n";
        letter = letter == 'z' ? 'a' : static_cast<char>(letter + 1);
    }
    if (!lastNewline && !text.empty()) {
        text.pop_back();
    }
    return text;
}

TEST(ReportPieceReader, CutsAsFgetsDoes) {
    constexpr size_t kBlock = size_t{32} * 1024; // the reader's block
    const std::string cases[] = {
        "",
        "\n",
        "no newline",
        lines({0, 1, 253, 254, 255, 256, 257, 509, 510, 511, 765}),
        lines({254, 255, 256}, false),
        std::string(255, 'x'),
        std::string(256, 'x'),
        // Lines that end right before, on and after the end of the first block, and one that
        // straddles it by a piece's length.
        lines({kBlock - 2}),
        lines({kBlock - 1}),
        lines({kBlock}),
        lines({kBlock - 100, 300, 10}),
        std::string(kBlock - 1, 'y') + "\n" + std::string(kBlock + 7, 'z'),
        // Many blocks' worth of lines of every length up to 600, some straddling each
        // block's end at some point of their own.
        [] {
            std::string text;
            for (size_t i = 0; i < 1000; ++i) {
                text += std::string(i * 7 % 600, static_cast<char>('a' + i % 26)) + "\n";
            }
            return text;
        }(),
        std::string(size_t{100} * 1024, 'v'),
    };
    for (const std::string &text : cases) {
        EXPECT_EQ(piecesOf(text, false), piecesOf(text, true)) << text.size() << " bytes";
    }
}

// A NUL is a byte like any other in cutting; the piece keeps it.
TEST(ReportPieceReader, KeepsNulBytes) {
    std::string text("A:\0x\nB: 2\n", 10);
    EXPECT_EQ(piecesOf(text, false),
              (std::vector<std::string>{std::string("A:\0x\n", 5), "B: 2\n"}));
}

// A stream that gives its bytes and then fails with the given errno.
struct FailingSource {
    std::string text;
    size_t at;
    int error;
};

ssize_t readThenFail(void *cookie, char *buffer, size_t size) {
    auto *source = static_cast<FailingSource *>(cookie);
    if (source->at == source->text.size()) {
        errno = source->error;
        return -1;
    }
    size_t count = std::min(size, source->text.size() - source->at);
    source->text.copy(buffer, count, source->at);
    source->at += count;
    return static_cast<ssize_t>(count);
}

// As fgets does: a piece that a failed read cuts short is dropped, unless the read only would
// have waited; the reason is kept.
TEST(ReportPieceReader, FailedReadEndsAsFgetsEnds) {
    for (int error : {EIO, EAGAIN}) {
        std::vector<std::string> pieces[2];
        int seen[2] = {0, 0};
        for (int byFgets = 0; byFgets < 2; ++byFgets) {
            FailingSource source{"A: 1\nB: 2", 0, error};
            FILE *stream = fopencookie(&source, "r", {readThenFail, nullptr, nullptr, nullptr});
            if (byFgets == 1) {
                pieces[1] = piecesByFgets(stream);
                seen[1] = ferror(stream) != 0 ? error : 0;
            } else {
                ReportPieceReader reader(stream);
                const char *piece = nullptr;
                size_t length = 0;
                while (reader.next(&piece, &length)) {
                    pieces[0].emplace_back(piece, length);
                }
                seen[0] = reader.error();
            }
            fclose(stream);
        }
        EXPECT_EQ(pieces[0], pieces[1]) << strerror(error);
        EXPECT_EQ(seen[0], error);
        EXPECT_EQ(pieces[0].front(), "A: 1\n");
    }
}

} // namespace
