// Trees built by hand, parsed trees, and trees that mix the two: what each holds is freed once
// and in full, whatever made it (the sanitizer build checks the leaks and the frees).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "IdbitsTestSupport.h"
#include "ReportNode.h"
#include "ReportParse.h"
#include "ReportSearch.h"

namespace {

// Frees the only child of parent and leaves parent without children.
void freeOnlyChild(ReportNode *parent) {
    ASSERT_EQ(parent->firstChild, parent->lastChild);
    ReportFreeSubtree(parent->firstChild);
    parent->firstChild = nullptr;
    parent->lastChild = nullptr;
}

TEST(ReportTreeByHand, BuiltSearchedAndFreed) {
    ReportNode *root = CreateTreeByHand();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(ReportTreeArena(root), nullptr);
    ReportNode *section = CreateNodeByHand("Storage", "");
    ReportNode *disk = CreateNodeByHand("Serial Number", "X1", 4);
    ReportNode *name = CreateNodeByHand("BSD Name", "sda", 4);
    ReportAppendChild(root, section);
    ReportAppendChild(section, disk);
    ReportAppendChild(section, name);
    ReportNode *found = nullptr;
    ASSERT_EQ(ReportFindInSubtree(section, "bsd name", "sda", &found), 1);
    char *serial = nullptr;
    ASSERT_EQ(ReportCopyNearbyValue(found, "serial number", &serial), 1);
    EXPECT_STREQ(serial, "X1");
    free(serial);
    // A subtree of its own, freed alone, then the rest.
    ReportNode *volume = CreateNodeByHand("Volume", "", 8);
    ReportAppendChild(name, volume);
    ReportAppendChild(volume, CreateNodeByHand("BSD Name", "sda1", 12));
    freeOnlyChild(name);
    EXPECT_EQ(DumpTree(root), "0 [root] [root]\n  0 [top] [top]\n  0 [Storage] []\n"
                              "    4 [Serial Number] [X1]\n    4 [BSD Name] [sda]\n");
    ReportFreeTree(root);
    // A lone node, and a node without texts.
    ReportFreeSubtree(CreateNodeByHand("A", "1"));
    ReportFreeSubtree(ReportCreateNode());
}

// Nodes and texts of the heap hung in a parsed tree are the tree's to free, beside those of its
// arena; a parsed subtree freed alone takes its heap nodes with it.
TEST(ReportTreeMixed, HeapPartsInAParsedTree) {
    ReportNode *root = ParseText("S:\n  D:\n    BSD Name: sda\n  E:\n    Serial: old\n");
    ASSERT_NE(ReportTreeArena(root), nullptr);
    ReportNode *name = FindNode(root, "BSD Name", "sda");
    EXPECT_EQ(ReportTreeArena(name), ReportTreeArena(root));
    ReportAppendChild(name, CreateNodeByHand("Serial Number", "new", 6));
    ReportNode *serial = FindNode(root, "Serial", "old");
    serial->value = ReportCopyString("replaced");
    serial->key = nullptr;
    ReportAppendChild(serial, CreateNodeByHand("Note", "kept", 6));
    char *copy = nullptr;
    ASSERT_EQ(ReportCopyNearbyValue(name->firstChild, "serial number", &copy), 1);
    EXPECT_STREQ(copy, "new");
    free(copy);
    freeOnlyChild(FindNode(root, "D", ""));
    EXPECT_EQ(DumpTree(root),
              "0 [root] [root]\n  0 [top] [top]\n  0 [S] []\n    2 [D] []\n"
              "    2 [E] []\n      4 [(null)] [replaced]\n        6 [Note] [kept]\n");
    // More lines parsed into the mixed tree come from its arena again.
    char text[] = "      More: 1\n";
    FILE *stream = fmemopen(text, sizeof text - 1, "r");
    ReportParse(stream, serial);
    fclose(stream);
    EXPECT_NE(FindNode(root, "More", "1"), nullptr);
    ReportFreeTree(root);
}

// Lines parsed below a root made by hand are nodes of the heap, as it is.
TEST(ReportTreeMixed, ParsedIntoATreeMadeByHand) {
    ReportNode *root = CreateTreeByHand();
    char text[] = "A: 1\n  B: 2\n";
    FILE *stream = fmemopen(text, sizeof text - 1, "r");
    ReportParse(stream, ReportTopNode(root));
    fclose(stream);
    EXPECT_EQ(DumpTree(root), "0 [root] [root]\n  0 [top] [top]\n  0 [A] [1]\n    2 [B] [2]\n");
    freeOnlyChild(FindNode(root, "A", "1"));
    ReportFreeTree(root);
}

} // namespace
