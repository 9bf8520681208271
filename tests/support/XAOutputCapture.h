// An output object whose results and messages are caught in memory while the holder lives, for
// the in-process calls that print.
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
          messages_(open_memstream(&messageBytes_, &messageSize_)), output_(results_, messages_) {}
    ~OutputCapture() {
        std::fclose(results_);
        std::fclose(messages_);
        std::free(resultBytes_);
        std::free(messageBytes_);
    }
    OutputCapture(const OutputCapture &) = delete;
    OutputCapture &operator=(const OutputCapture &) = delete;

    // The output to hand to what prints.
    XAOutput &output() { return output_; }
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
    XAOutput output_;
};

} // namespace xatest
