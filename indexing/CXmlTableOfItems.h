// CXmlTableOfItems: a table of items kept as one XML document: a root element
// named by GetTableName holding one "Item" element per item, each written by
// the item's Write and read back by its Read. The item type provides
// Write(DXmlWriter&) and Read(const DXmlReader&, DXmlReader::Range). Derived
// tables name the root and may add elements before the items. Owned by its
// user; one thread at a time.
#pragma once

#include <cstdint>

#include "foundation/DArrayAsVector.h"
#include "foundation/DFile.h"
#include "foundation/DString.h"
#include "foundation/DXmlReader.h"
#include "foundation/DXmlWriter.h"

template <typename T>
class CXmlTableOfItems {
  public:
    CXmlTableOfItems() : Items(20) {}
    virtual ~CXmlTableOfItems() = default;

    // The name of the root element.
    virtual const char* GetTableName() const = 0;
    // Called after the root element is started and before the items.
    virtual void WriteTableAttributes(DXmlWriter& writer) { (void)writer; }

    // The whole document, from a fresh writer, into text.
    void Write(DString& text) {
        DXmlWriter writer;
        writer.StartElement(GetTableName());
        WriteTableAttributes(writer);
        for (int32_t i = 0; i < Items.Count(); ++i) {
            writer.StartElement("Item");
            Items[i].Write(writer);
            writer.EndElement("Item");
        }
        writer.EndElement(GetTableName());
        text.Assign(writer.Output());
    }

    // Writes the document to path, creating or replacing the file; 0, or -1
    // when it cannot be written.
    int32_t WriteToFile(const char* path) {
        DString text;
        Write(text);
        return WriteFile(text, path, false) == 0 ? 0 : -1;
    }

    // Replaces the items with those of the document in text: every Item
    // element directly inside the root element. Returns the number of items,
    // or -1 when the root element is missing.
    int32_t ReadFromText(const DString& text) {
        DXmlReader reader;
        reader.LoadText(text, GetTableName());
        return ReadItems(reader);
    }
    // The same from a file; -1 also when the file cannot be read.
    int32_t ReadFromFile(const char* path) {
        DXmlReader reader;
        reader.LoadFile(path, GetTableName());
        return ReadItems(reader);
    }

    DArrayAsVector<T> Items;

  private:
    int32_t ReadItems(const DXmlReader& reader) {
        Items.Clear();
        if (reader.Count() == 0) return -1;
        DArrayAsVector<int32_t> found = reader.FindAll("Item");
        for (int32_t k = 0; k < found.Count(); ++k) {
            if (reader.Level(found[k]) != 2) continue;
            T item;
            item.Read(reader, reader.ChildRange(found, k));
            Items.Add(item);
        }
        return Items.Count();
    }
};
