// The floor wdIndexerW is measured against: read each listed file whole and
// feed its bytes to Xapian's TermGenerator, one document per file, with no
// extraction, no segmenting and no progress. Build:
//   g++ -O2 -std=c++20 bare_loop.cpp -o bare_loop $(pkg-config --cflags --libs xapian-core)
// Run: bare_loop LIST DB
#include <xapian.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bare_loop LIST DB\n";
        return 1;
    }
    try {
        Xapian::WritableDatabase db(argv[2], Xapian::DB_CREATE_OR_OVERWRITE);
        Xapian::TermGenerator generator;
        generator.set_stemmer(Xapian::Stem("english"));
        std::ifstream list(argv[1]);
        std::string path;
        unsigned long files = 0, bytes = 0;
        while (std::getline(list, path)) {
            if (!path.empty() && path.back() == '\r') path.pop_back();
            std::ifstream in(path, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            Xapian::Document doc;
            generator.set_document(doc);
            generator.index_text(text);
            doc.add_boolean_term("Q" + path);
            db.replace_document("Q" + path, doc);
            ++files;
            bytes += text.size();
        }
        db.commit();
        std::cout << files << " files, " << bytes << " bytes\n";
    } catch (const Xapian::Error& e) {
        std::cerr << e.get_description() << "\n";
        return 2;
    }
    return 0;
}
