// Contacts go through the MAPI session library: a new session per contact,
// the folder by its path, a new contact item, its attachment files (one
// attach call each), its properties put one by one, its body, and save.
#pragma once
#include "framework/framework.h"

#include "export/ItemOutcome.h"
#include "reader/item_record.h"

// Stores the contact in the folder being saved (g_strPstFolderPath), and
// tells what became of it.
ItemOutcome ExportContactItem(ItemRecord* record);
