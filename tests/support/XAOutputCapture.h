// The results and messages that in-process calls write, caught in memory while the holder
// lives; the program's own streams come back when it goes.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/XAOutput.h"

namespace xatest {

class OutputCapture {
  public:
    OutputCapture()
        : results_(open_memstream(&resultBytes_, &resultSize_)),
          messages_(open_memstream(&messageBytes_, &messageSize_)) {
        XAOutputSetStreams(results_, messages_);
    }
    ~OutputCapture() {
        XAOutputSetStreams(nullptr, nullptr);
        std::fclose(results_);
        std::fclose(messages_);
        std::free(resultBytes_);
        std::free(messageBytes_);
    }
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    // What was written to standard output so far.
    std::string results() {
        std::fflush(results_);
        return std::string(resultBytes_, resultSize_);
    }
    // What was written to standard error so far.
    std::string messages() {
        std::fflush(messages_);
        return std::string(messageBytes_, messageSize_);
    }

  private:
    char *resultBytes_ = nullptr;
    size_t resultSize_ = 0;
    char *messageBytes_ = nullptr;
    size_t messageSize_ = 0;
    FILE *results_;
    FILE *messages_;
};

} // namespace xatest
