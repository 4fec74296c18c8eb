// Builders of small real documents for the indexer's tests (a PDF with one
// text object, DOCX and ODT archives made with libzip) and a TextSink that
// records what an extractor delivers.
#pragma once

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "extract/TextSink.h"

class CaptureSink : public TextSink {
  public:
    void Type(std::string_view typeName) override { type = typeName; }
    void Title(std::string_view utf8) override { title = utf8; }
    void Text(std::string_view utf8) override { text += utf8; }
    bool Stopped() const override { return false; }

    std::string type;
    std::string title;
    std::string text;
};

// A PDF file of objects numbered from 1 in order, the first being the
// catalog and object `info` the document information. Offsets in the
// cross-reference table are exact.
inline std::string PdfOfObjects(const std::vector<std::string>& objects, int info) {
    std::string pdf = "%PDF-1.4\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Info " +
           std::to_string(info) + " 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// A one-page PDF drawn by the content stream `content` (font /F1 is
// Helvetica), with `title` in its information dictionary. Offsets in the
// cross-reference table are exact.
inline std::string MakePdfPage(const std::string& content, const std::string& title) {
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Title (" + title + ") >>",
    };
    return PdfOfObjects(objects, 6);
}

// A one-page PDF showing `text` in Helvetica, with `title`.
inline std::string MakePdf(const std::string& text, const std::string& title) {
    return MakePdfPage("BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET\n", title);
}

// A PDF of one page per entry of pageTexts, each shown in Helvetica one
// line at a time (a line per "\n"), with `title`. Offsets in the
// cross-reference table are exact.
inline std::string MakePdfPages(const std::vector<std::string>& pageTexts,
                                const std::string& title) {
    const std::size_t pages = pageTexts.size();
    // 1 catalog, 2 page tree, 3 font, 4 information, then page and contents
    // of each page.
    std::string kids;
    for (std::size_t i = 0; i < pages; ++i) kids += std::to_string(5 + 2 * i) + " 0 R ";
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages) + " >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Title (" + title + ") >>",
    };
    for (std::size_t i = 0; i < pages; ++i) {
        std::string content = "BT /F1 7 Tf 9 TL 20 770 Td\n";
        std::size_t start = 0;
        const std::string& text = pageTexts[i];
        while (start < text.size()) {
            std::size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            content += "(" + text.substr(start, end - start) + ") Tj T*\n";
            start = end + 1;
        }
        content += "ET\n";
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                          std::to_string(6 + 2 * i) +
                          " 0 R /Resources << /Font << /F1 3 0 R >> >> >>");
        objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" +
                          content + "endstream");
    }
    return PdfOfObjects(objects, 4);
}

// Writes a zip archive of (name, content) entries to path; false on failure.
inline bool MakeZip(const std::string& path,
                    const std::vector<std::pair<std::string, std::string>>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    for (const auto& [name, content] : entries) {
        zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
        if (source == nullptr ||
            zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

inline bool MakeDocx(const std::string& path, const std::string& bodyXml,
                     const std::string& title) {
    const std::string w =
        "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"";
    return MakeZip(
        path, {{"[Content_Types].xml",
                "<?xml version=\"1.0\"?><Types "
                "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"></Types>"},
               {"word/document.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + w +
                                         "><w:body>" + bodyXml + "</w:body></w:document>"},
               {"docProps/core.xml",
                "<?xml version=\"1.0\"?><cp:coreProperties "
                "xmlns:cp=\"x\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:title>" +
                    title + "</dc:title></cp:coreProperties>"}});
}

inline bool MakeOdt(const std::string& path, const std::string& bodyXml, const std::string& title) {
    return MakeZip(path, {{"mimetype", "application/vnd.oasis.opendocument.text"},
                          {"content.xml",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content "
                           "xmlns:office=\"o\" xmlns:text=\"t\"><office:body><office:text>" +
                               bodyXml + "</office:text></office:body></office:document-content>"},
                          {"meta.xml",
                           "<?xml version=\"1.0\"?><office:document-meta xmlns:office=\"o\" "
                           "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><office:meta><dc:title>" +
                               title + "</dc:title></office:meta></office:document-meta>"}});
}
