// Reading what a web browser offers for the address of the picture dragged or copied out of a
// page, and naming the picture kept from it.
#include <gtest/gtest.h>

#include <string>

#include "web/addresses.h"

namespace vellora::testing {
namespace {

// Firefox's text/x-moz-url: UTF-16LE, the address then the title on a line of its own.
std::string utf16le(std::u16string_view text, bool mark = false) {
    // The mark U+FEFF is FF FE in this byte order. It goes in front as bytes, so a row can offer
    // the same text with or without it.
    std::string bytes = mark ? std::string("\xFF\xFE") : std::string();
    for (const char16_t unit : text) {
        // Low byte first: 猫, U+732B, becomes 2B 73, and a plain h becomes 68 00. Each ASCII letter
        // thus brings a zero byte, so the result has to travel as a std::string with its length,
        // not as a C string.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// Rows offering one format show how that format is read. Rows offering two show which wins: an
// image in the HTML comes before the URL list, and the list counts when the HTML has no image.
TEST(OfferedAddress, EachFormatABrowserOffers) {
    struct Case {
        const char* what;
        // Designated initializers must follow the order in which the members are declared, so a
        // row names its formats in the order uri_list, moz_url, html, plain and leaves out those
        // not offered.
        OfferedText offered;
        std::optional<std::string> address;
    };
    // In the row of several images, /relative.jpg is passed over as no full address, data-src and
    // srcset are not taken for src, and the second image's src wins with its &amp; read as &. The
    // third image is not reached.
    const Case cases[] = {
        {"URL list with comments and a blank line",
         {.uri_list = "# dragged from a page\r\n\r\nhttps://example.org/a/cat.jpg\r\nhttps://example.org/b.jpg\r\n"},
         "https://example.org/a/cat.jpg"},
        {"URL list of a local file, then a web address", {.uri_list = "file:///home/u/x.jpg\r\nhttp://h/y.png"}, "http://h/y.png"},
        {"URL list of only a local file", {.uri_list = "file:///home/u/x.jpg\r\n"}, std::nullopt},
        {"Mozilla URL in UTF-16 with its title",
         {.moz_url = utf16le(u"https://example.org/\u732b.jpg\nA cat")}, "https://example.org/\xE7\x8C\xAB.jpg"},
        {"Mozilla URL in UTF-16 with a byte-order mark", {.moz_url = utf16le(u"http://h/m.jpg", true)}, "http://h/m.jpg"},
        {"Mozilla URL in UTF-8", {.moz_url = "http://h/u.jpg\nTitle"}, "http://h/u.jpg"},
        {"HTML with several images: the first with an address",
         {.html = "<meta charset='utf-8'><a href=\"https://h/page\"><IMG alt=\"x\" src=\"/relative.jpg\"></a>"
                  "<img data-src=\"https://h/lazy.jpg\" srcset=\"https://h/s.jpg 2x\" src='https://h/one.jpg?w=1&amp;h=2'>"
                  "<img src=https://h/two.jpg>"},
         "https://h/one.jpg?w=1&h=2"},
        {"HTML wins over the URL list, which may be the link around the image",
         {.uri_list = "https://h/page.html", .html = "<a href='https://h/page.html'><img src=\"https://h/i.jpg\"/></a>"},
         "https://h/i.jpg"},
        {"HTML without an image falls back to the URL list", {.uri_list = "https://h/l.jpg", .html = "<p>text</p>"}, "https://h/l.jpg"},
        {"HTML references in the address", {.html = "<img src=\"http://h/&#x41;&#66;.jpg\">"}, "http://h/AB.jpg"},
        {"plain text that is one address, with spaces round it", {.plain = "  https://h/p.webp \n"}, "https://h/p.webp"},
        {"plain text with more than an address", {.plain = "see https://h/p.jpg"}, std::nullopt},
        {"plain text of two addresses", {.plain = "https://h/a.jpg https://h/b.jpg"}, std::nullopt},
        {"a data: address of an image", {.plain = "data:image/png;base64,iVBORw0KGgo="}, "data:image/png;base64,iVBORw0KGgo="},
        {"a data: address of a page", {.plain = "data:text/html,<script>alert(1)</script>"}, std::nullopt},
        {"other schemes", {.uri_list = "ftp://h/a.jpg\r\njavascript:alert(1)\r\nblob:https://h/1-2"}, std::nullopt},
        {"a scheme in capitals", {.plain = "HTTPS://H/A.JPG"}, "HTTPS://H/A.JPG"},
        {"an address without a host", {.plain = "http:///a.jpg"}, std::nullopt},
        {"a control character inside", {.plain = std::string("http://h/a\x01.jpg")}, std::nullopt},
        {"junk", {.uri_list = "\xFF\xFE\x00", .moz_url = std::string("\0\0\0", 3), .html = "<img src", .plain = "<<>>"}, std::nullopt},
        {"nothing offered", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Two optionals are equal when both are empty or both hold equal strings, so an empty
        // string returned in place of nullopt would fail here.
        EXPECT_EQ(offered_address(c.offered), c.address);
    }
}

// What stands before the comma decides the reading: with ;base64, in either case, the rest is
// base64, otherwise percent-encoded text. Eleven base64 letters carry 66 bits, which is 8 bytes
// and 2 bits over, hence the one = at the end.
TEST(DataAddress, BytesBase64OrPercentEncoded) {
    struct Case {
        const char* address;
        // A fault refuses the whole address: iVBO*Rw0K gives nullopt, not the bytes of its first
        // four letters.
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"data:image/png;base64,iVBORw0KGgo=", std::string("\x89PNG\r\n\x1A\n")},
        {"data:image/png;base64,iVBO Rw0K\nGgo=", std::string("\x89PNG\r\n\x1A\n")},  // wrapped
        {"data:image/png;base64,iVBORw0KGgo%3D", std::string("\x89PNG\r\n\x1A\n")},   // escaped padding
        {"DATA:image/gif;BASE64,R0lGODlh", std::string("GIF89a")},
        {"data:image/svg+xml,%3Csvg%3E", std::string("<svg>")},
        {"data:image/png;base64,iVBO*Rw0K", std::nullopt},  // not base64
        {"data:image/png;base64,iVBORw0KGgo=AAAA", std::nullopt},  // data after the padding
        {"data:image/png;base64,A", std::nullopt},  // a lone sixth of a byte
        {"data:image/png;base64", std::nullopt},    // no comma
        {"https://h/a.jpg", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(data_address_bytes(c.address), c.bytes);
    }
}

// The string constructor repeats only a single char, while 猫 takes three bytes, or nine characters
// percent-encoded. A count of zero gives an empty string.
std::string repeated(std::string_view text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

// The name is the last part of the path as written, so an escaped slash does not split it. Traced:
// ..%2F..%2F..%2Fetc%2Fpasswd reads ../../../etc/passwd, slashes turned to _ give
// .._.._.._etc_passwd, runs of dots shrunk to one give ._._._etc_passwd, and the leading dot goes.
TEST(SavedName, TheAddressesOwnNameMadeSafe) {
    struct Case {
        std::string address;
        std::string name;
    };
    // The rows cut at a space, a dot or a whole character have lengths worked out for a limit of
    // 80 bytes: 30 + 15 × 3 + 4 is 79, and one more 猫 would make 82. Only the row of x follows
    // kSavedNameBytes, so a new limit means reworking the others.
    const Case cases[] = {
        {"https://h/a/b/cat.jpg", "cat.jpg"},
        {"https://h/a/cat.jpg?w=800&h=600#top", "cat.jpg"},
        {"https://h/a/%E7%8C%AB%20photo.jpg", "\xE7\x8C\xAB photo.jpg"},
        {"https://h/a/..%2F..%2F..%2Fetc%2Fpasswd", "_._._etc_passwd"},
        {"https://h/a/..%5C..%5Cboot.ini", "_._boot.ini"},
        {"https://h/a/..", ""},
        {"https://h/a/...jpg", "jpg"},
        {"https://h/a/x....y.jpg", "x.y.jpg"},
        {"https://h/a/a%3Ab%2Ac%3Fd%22e%3Cf%3Eg%7Ch.png", "a_b_c_d_e_f_g_h.png"},
        {"https://h/a/line%0Abreak%00.jpg", "line_break_.jpg"},
        {"https://h/a/%FF%FEbad.jpg", "__bad.jpg"},  // bytes that are no UTF-8
        {"https://h/a/%ED%A0%80%C0%AF%F4%90%80%80.jpg", "_________.jpg"},  // a surrogate, overlong, past U+10FFFF
        {"https://h/a/%20name.%20", "name"},
        {"https://h/a/", ""},
        {"https://h", ""},
        {"https://user:secret@h/a.jpg", "a.jpg"},
        {"data:image/png;base64,iVBO", ""},
        {"https://h/" + std::string(200, 'x') + ".jpeg", std::string(kSavedNameBytes - 5, 'x') + ".jpeg"},
        // Cut where the name would end in a space, or a dot before its extension.
        {"https://h/" + std::string(79, 'a') + "%20bc", std::string(79, 'a')},
        {"https://h/" + std::string(75, 'a') + ".bc.jpg", std::string(75, 'a') + ".jpg"},
        // Cut at a whole character: 猫 is three bytes.
        {"https://h/" + std::string(30, 'a') + repeated("%E7%8C%AB", 30) + ".jpg",
         std::string(30, 'a') + repeated("\xE7\x8C\xAB", 15) + ".jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        const std::string name = saved_name(c.address);
        EXPECT_EQ(name, c.name);
        // These rules are checked apart from the expected name, so a row whose expectation itself
        // breaks one still fails. The size counts bytes, not characters.
        EXPECT_LE(name.size(), kSavedNameBytes);
        EXPECT_EQ(name.find(".."), std::string::npos);
        EXPECT_EQ(name.find_first_of("/\\"), std::string::npos);
    }
}

TEST(PictureExtension, TheFormatTheBytesBeginWith) {
    EXPECT_EQ(picture_extension("\xFF\xD8\xFF\xE0...."), "jpg");
    EXPECT_EQ(picture_extension("\x89PNG\r\n\x1A\n...."), "png");
    EXPECT_EQ(picture_extension("GIF89a.."), "gif");
    // The length is given because a literal read as a C string ends at its first zero, which would
    // leave just RIFF and one byte, the input of the next check. RIFF also holds other kinds of
    // file, so the WEBP after the size is needed to tell.
    EXPECT_EQ(picture_extension(std::string("RIFF\x10\0\0\0WEBPVP8 ", 16)), "webp");
    EXPECT_EQ(picture_extension("RIFF\x10"), "");  // cut short
    EXPECT_EQ(picture_extension("BM...."), "bmp");
    EXPECT_EQ(picture_extension(std::string("II*\0", 4)), "tif");
    EXPECT_EQ(picture_extension("<html>"), "");
    EXPECT_EQ(picture_extension(""), "");

    // An extension that already names the format stays as spelled, whatever its case and in its
    // longer form too, as .JPEG and .tiff do.
    EXPECT_EQ(with_picture_extension("cat.jpg", "jpg"), "cat.jpg");
    EXPECT_EQ(with_picture_extension("cat.JPEG", "jpg"), "cat.JPEG");
    EXPECT_EQ(with_picture_extension("cat.png", "jpg"), "cat.png.jpg");  // what it is decides
    EXPECT_EQ(with_picture_extension("photo", "webp"), "photo.webp");
    EXPECT_EQ(with_picture_extension("scan.tiff", "tif"), "scan.tiff");
    // With no format recognized there is nothing to add, and the name stays as it is.
    EXPECT_EQ(with_picture_extension("odd.xyz", ""), "odd.xyz");
    // An empty name stays empty and does not become .png, so it still reads as no name, as
    // saved_name gives for an address without one.
    EXPECT_EQ(with_picture_extension("", "png"), "");
}

}  // namespace
}  // namespace vellora::testing
