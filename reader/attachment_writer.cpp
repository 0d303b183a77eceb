/*
 * Both functions handle the same three cases: data already held in memory, no data at all (a block
 * id of all ones), or a block looked up in the store. A block id the store cannot find gives 0.
 */
#include "reader/attachment_writer.h"

#include "reader/ndb.h"
#include "reader/ndb_block.h"

uint64_t WriteAttachmentToFile(StoreContext& context, FILE* file, const AttachmentNode* attachment) {
    if (!file || !attachment) return 0;
    if (attachment->pData) {
        const size_t size = static_cast<size_t>(attachment->cbData);
        // fwrite with element size 1 returns the byte count, so a short write shows in the result.
        return std::fwrite(attachment->pData, 1, size, file);
    }
    if (attachment->bidData == ~uint64_t{0}) return 0;
    BbtEntry* block = FindBlock(&context, attachment->bidData);
    if (!block) return 0;
    DataSink sink;
    sink.pFile = file;
    // The data's blocks are read here only: their damage is counted in the
    // item's record as they are written.
    DamagedBlockCount damaged;
    const uint64_t written = ReadBlockToSink(block, &context, sink);
    // The counter is read after the copy ends, while it is still in scope, so every block the copy
    // touched is counted.
    AddDamagedBlocks(attachment->pItem, damaged.Blocks().data(), damaged.Blocks().size());
    return written;
}

uint64_t WriteAttachmentToFile(FILE* file, const AttachmentNode* attachment) {
    return WriteAttachmentToFile(g_storeFile, file, attachment);
}

uint64_t AttachmentDataSize(StoreContext& context, const AttachmentNode* attachment) {
    if (!attachment) return 0;
    if (attachment->pData) return attachment->cbData;
    if (attachment->bidData == ~uint64_t{0}) return 0;
    BbtEntry* block = FindBlock(&context, attachment->bidData);
    if (!block) return 0;
    return BlockDataSize(block, &context);
}
