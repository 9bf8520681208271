// The program's classes as the object layer sees them: registration, identity, descriptions, and
// the release of everything a job holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "engine/XAFile.h"
#include "engine/XAJob.h"
#include "engine/XARegisterClasses.h"
#include "operations/XAGetOperation.h"
#include "operations/XAListOperation.h"
#include "operations/XARemoveOperation.h"
#include "operations/XASetOperation.h"
#include "runtime/CFAllocator.h"
#include "runtime/CFRef.h"
#include "runtime/CFRuntime.h"
#include "snapshot/XAAttribute.h"
#include "support/XAJobContents.h"
#include "support/XAObjectTestSupport.h"

namespace {

class Classes : public testing::Test {
  protected:
    static void SetUpTestSuite() {
        static bool registered = false;
        if (!registered) {
            XARegisterClasses();
            registered = true;
        }
    }
    // A new job that prints into output_.
    XAJobRef NewJob() {
        return XAJobCreate(kCFAllocatorDefault, xatest::JobSetup(output_.output()));
    }

    xatest::OutputCapture output_;
};

std::string Describe(CFTypeRef object) {
    auto text = CFRef<CFStringRef>::adopt(CFCopyDescription(object));
    return text ? CFStringGetCStringPtr(text.get(), kCFStringEncodingUTF8) : "(none)";
}

// The class names that the program's sources define with XA_DEFINE_CLASS, read from the sources
// themselves, so that a class added without its registration is found.
std::vector<std::string> DefinedClassNames() {
    const std::regex definition(R"(^XA_DEFINE_CLASS\((\w+)\);)");
    std::vector<std::string> names;
    const std::filesystem::path sources = std::filesystem::path(TEST_SOURCE_DIR) / ".." / "xattr";
    for (const auto &entry : std::filesystem::recursive_directory_iterator(sources)) {
        if (entry.path().extension() != ".cpp") {
            continue;
        }
        std::ifstream file(entry.path());
        std::string line;
        std::smatch match;
        while (std::getline(file, line)) {
            if (std::regex_search(line, match, definition)) {
                names.push_back(match[1]);
            }
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The names of the classes that the runtime holds past its own built-in ones ("CF..."), sorted.
std::vector<std::string> RegisteredClassNames() {
    std::vector<std::string> names;
    for (CFTypeID id = 1; const CFRuntimeClass *record = CFRuntimeGetClassWithTypeID(id); ++id) {
        if (std::strncmp(record->className, "CF", 2) == 0) {
            continue;
        }
        names.emplace_back(record->className);
        EXPECT_NE(record->finalize, nullptr) << record->className;
        EXPECT_NE(record->equal, nullptr) << record->className;
        EXPECT_NE(record->hash, nullptr) << record->className;
        EXPECT_NE(record->copyFormattingDesc, nullptr) << record->className;
        EXPECT_NE(record->copyDebugDesc, nullptr) << record->className;
    }
    std::sort(names.begin(), names.end());
    return names;
}

// The registration registers every class the sources define, each once and under its own
// name, with the call-backs that make its instances compare, hash and describe themselves.
TEST_F(Classes, EveryDefinedClassRegisteredOnce) {
    const std::vector<std::string> defined = DefinedClassNames();
    EXPECT_GE(defined.size(), 8U);
    EXPECT_EQ(RegisteredClassNames(), defined);
    // The type-ID slots hold the IDs their own records were registered under.
    const std::pair<const char *, CFTypeID> slots[] = {
        {"XAFile", XAFileTypeID},
        {"XAAttribute", XAAttributeTypeID},
        {"XAJob", XAJobTypeID},
        {"XARemoveOperation", XARemoveOperationTypeID},
        {"XASetOperation", XASetOperationTypeID},
        {"XAGetOperation", XAGetOperationTypeID},
        {"XAListOperation", XAListOperationTypeID},
        {"XAOperation", XAOperationTypeID},
    };
    for (const auto &[name, id] : slots) {
        const CFRuntimeClass *record = CFRuntimeGetClassWithTypeID(id);
        ASSERT_NE(record, nullptr) << name;
        EXPECT_STREQ(record->className, name);
    }
}

// Each instance describes itself with its own class name and its 64-bit address.
TEST_F(Classes, DescriptionsNameTheirOwnClass) {
    struct Row {
        const char *className;
        CFTypeRef object;
    };
    auto job = CFRef<XAJobRef>::adopt(NewJob());
    auto file = CFRef<XAFileRef>::adopt(XAFileCreate(kCFAllocatorDefault));
    auto attribute = CFRef<XAAttributeRef>::adopt(XAAttributeCreate(kCFAllocatorDefault));
    auto get =
        CFRef<XAGetOperationRef>::adopt(XAGetOperationCreateWithKey(kCFAllocatorDefault, "k"));
    auto list = CFRef<XAListOperationRef>::adopt(XAListOperationCreate(kCFAllocatorDefault));
    auto remove = CFRef<XARemoveOperationRef>::adopt(
        XARemoveOperationCreateWithKey(kCFAllocatorDefault, "k"));
    auto set = CFRef<XASetOperationRef>::adopt(
        XASetOperationCreateWithValue(kCFAllocatorDefault, "k", "v"));
    const Row rows[] = {{"XAJob", job.get()},
                        {"XAFile", file.get()},
                        {"XAAttribute", attribute.get()},
                        {"XAGetOperation", get.get()},
                        {"XAListOperation", list.get()},
                        {"XARemoveOperation", remove.get()},
                        {"XASetOperation", set.get()}};
    for (const Row &row : rows) {
        ASSERT_NE(row.object, nullptr) << row.className;
        char expected[64];
        std::snprintf(expected, sizeof expected, "[%s: 0x%016lx]", row.className,
                      reinterpret_cast<unsigned long>(row.object));
        EXPECT_EQ(Describe(row.object), expected);
        EXPECT_TRUE(CFEqual(row.object, row.object));
        EXPECT_EQ(CFHash(row.object), reinterpret_cast<CFHashCode>(row.object));
    }
    EXPECT_FALSE(CFEqual(get.get(), list.get()));
}

// Two entries with the same contents are still two objects.
TEST_F(Classes, EqualityIsIdentity) {
    auto a = CFRef<XAGetOperationRef>::adopt(XAGetOperationCreateWithKey(kCFAllocatorDefault, "k"));
    auto b = CFRef<XAGetOperationRef>::adopt(XAGetOperationCreateWithKey(kCFAllocatorDefault, "k"));
    EXPECT_FALSE(CFEqual(a.get(), b.get()));
    EXPECT_NE(CFHash(a.get()), CFHash(b.get()));
}

// A job holds one reference to what it is given; the list operation is held by the field and,
// after the run, by the array as well.
TEST_F(Classes, JobHoldsOneReferencePerMember) {
    auto job = CFRef<XAJobRef>::adopt(NewJob());
    auto list = CFRef<XAListOperationRef>::adopt(XAListOperationCreate(kCFAllocatorDefault));
    auto get =
        CFRef<XAGetOperationRef>::adopt(XAGetOperationCreateWithKey(kCFAllocatorDefault, "k"));
    XAJobSetListOperation(job.get(), list.get());
    ASSERT_TRUE(XAJobAppendOperation(job.get(), get.get()));
    EXPECT_EQ(CFGetRetainCount(list.get()), 2);
    EXPECT_EQ(CFGetRetainCount(get.get()), 2);
    XAJobRun(job.get());
    EXPECT_EQ(CFGetRetainCount(list.get()), 3);
    EXPECT_EQ(CFArrayGetCount(XAJobGetOperations(job.get())), 2);
    job.reset();
    EXPECT_EQ(CFGetRetainCount(list.get()), 1);
    EXPECT_EQ(CFGetRetainCount(get.get()), 1);
}

// A later list operation replaces the stored one; storing the same one again is safe.
TEST_F(Classes, SetListOperationReplaces) {
    auto job = CFRef<XAJobRef>::adopt(NewJob());
    auto first = CFRef<XAListOperationRef>::adopt(XAListOperationCreate(kCFAllocatorDefault));
    auto second = CFRef<XAListOperationRef>::adopt(XAListOperationCreate(kCFAllocatorDefault));
    XAJobSetListOperation(job.get(), first.get());
    XAJobSetListOperation(job.get(), first.get());
    EXPECT_EQ(CFGetRetainCount(first.get()), 2);
    XAJobSetListOperation(job.get(), second.get());
    EXPECT_EQ(CFGetRetainCount(first.get()), 1);
    EXPECT_EQ(XAJobGetListOperation(job.get()), second.get());
    XAJobSetListOperation(job.get(), nullptr);
    EXPECT_EQ(CFGetRetainCount(second.get()), 1);
}

// The argument loop follows the parser contract: a too-short option ends the loop, files come
// after options, and both must be present.
TEST_F(Classes, ParseArgumentsNeedsOptionAndFile) {
    struct Row {
        std::vector<std::string> argv;
        bool usable;
        CFIndex operations;
        CFIndex files;
    };
    const Row rows[] = {
        {{"xattr"}, false, 0, 0},
        {{"xattr", "-l"}, false, 0, 0},
        {{"xattr", "-g", "k", "-g", "j", "/"}, true, 2, 1},
        {{"xattr", "-l", "/", "/"}, true, 0, 2},
        {{"xattr", "-g", "k", "/", "-g"}, true, 1, 2},
        {{"xattr", "-l", "-g"}, false, 0, 0},
    };
    for (const Row &row : rows) {
        xatest::ParseOutcome parsed = xatest::ParseInFreshJob(XAJobParseArguments, row.argv);
        EXPECT_EQ(parsed.result != 0, row.usable) << row.argv.size();
        EXPECT_EQ(parsed.operations, row.operations);
        EXPECT_EQ(parsed.files, row.files);
    }
}

} // namespace
