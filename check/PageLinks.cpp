/*
 * Turns the bytes of a page into text and finds where the page can lead. decodePage settles the
 * encoding; readPage parses the text with Gumbo and walks the tree once with a Walker, which fills
 * one PageContent. Links and frames are listed in document order, the first base address is kept,
 * and scriptsNavigate is set when something other than a listed link may leave the page. During a
 * walk that flag only goes from false to true.
 */
#include "check/PageLinks.h"

#include <QRegularExpression>
#include <QStringDecoder>

#include <gumbo.h>

namespace zepa {

namespace {

// Gives an empty string both for a missing attribute and for an empty one. hasAttribute tells them
// apart, so a link with href="" is still listed.
QString attribute(const GumboElement& element, const char* name) {
    const GumboAttribute* found = gumbo_get_attribute(&element.attributes, name);
    return found ? QString::fromUtf8(found->value) : QString();
}

bool hasAttribute(const GumboElement& element, const char* name) {
    return gumbo_get_attribute(&element.attributes, name) != nullptr;
}

// With a space on both sides of each element, "A<span>B</span>" in a link comes out as " A B  ",
// which simplified later squeezes to "A B". Comments and templates add nothing.
void collectText(const GumboNode* node, QString& text) {
    if (node->type == GUMBO_NODE_TEXT || node->type == GUMBO_NODE_WHITESPACE ||
        node->type == GUMBO_NODE_CDATA) {
        text += QString::fromUtf8(node->v.text.text);
        return;
    }
    if (node->type != GUMBO_NODE_ELEMENT) return;
    const GumboElement& element = node->v.element;
    if (element.tag == GUMBO_TAG_IMG) text += attribute(element, "alt");
    // An element inside a link is a word of its own ("しかくをかこう <span>…</span>").
    text += u' ';
    const GumboVector& children = element.children;
    for (unsigned i = 0; i < children.length; ++i)
        collectText(static_cast<const GumboNode*>(children.data[i]), text);
    text += u' ';
}

QString simplified(const QString& text) {
    return text.simplified();
}

// What a script can do to leave the page.
bool navigates(const QString& code) {
    // A hit means that the code may leave the page, not that it does, since the words are matched
    // anywhere, even in a comment or a string.
    static const QRegularExpression moves(QStringLiteral(
        "location|\\.href\\s*=|window\\.open|\\.navigate|\\.submit\\s*\\(|history\\.|"
        "\\.assign\\s*\\(|\\.replace\\s*\\(|\\.src\\s*="));
    return code.contains(moves);
}

class Walker {
public:
    explicit Walker(PageContent& content) : content_(content) {}

    void walk(const GumboNode* node) {
        if (node->type != GUMBO_NODE_ELEMENT && node->type != GUMBO_NODE_TEMPLATE) return;
        const GumboElement& element = node->v.element;
        // A parent is looked at before its children, which keeps the links in the document's
        // order.
        look(node, element);
        const GumboVector& children = element.children;
        for (unsigned i = 0; i < children.length; ++i)
            walk(static_cast<const GumboNode*>(children.data[i]));
    }

private:
    void look(const GumboNode* node, const GumboElement& element) {
        const int line = int(element.start_pos.line);
        switch (element.tag) {
        case GUMBO_TAG_A:
        case GUMBO_TAG_AREA:
            if (hasAttribute(element, "href")) {
                PageLink link;
                link.element =
                    element.tag == GUMBO_TAG_A ? QStringLiteral("a") : QStringLiteral("area");
                link.address = attribute(element, "href").trimmed();
                if (element.tag == GUMBO_TAG_A) {
                    collectText(node, link.text);
                } else {
                    link.text = attribute(element, "alt");
                }
                link.text = simplified(link.text);
                link.line = line;
                // A "javascript:" address is no page to check, so it is not listed and can only
                // raise the flag.
                if (link.address.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive))
                    content_.scriptsNavigate = content_.scriptsNavigate || navigates(link.address);
                else
                    content_.links.push_back(link);
            }
            break;
        case GUMBO_TAG_IFRAME:
        case GUMBO_TAG_FRAME:
            if (hasAttribute(element, "src")) {
                PageLink link;
                link.element = element.tag == GUMBO_TAG_IFRAME ? QStringLiteral("iframe")
                                                               : QStringLiteral("frame");
                link.address = attribute(element, "src").trimmed();
                link.text = simplified(attribute(element, "title"));
                link.line = line;
                content_.links.push_back(link);
            }
            break;
        case GUMBO_TAG_BASE:
            if (content_.baseAddress.isEmpty() && hasAttribute(element, "href"))
                content_.baseAddress = attribute(element, "href").trimmed();
            break;
        case GUMBO_TAG_SCRIPT: {
            QString code;
            collectText(node, code);
            // A script from a file cannot be read here; it may do anything.
            if (hasAttribute(element, "src") || navigates(code)) content_.scriptsNavigate = true;
            break;
        }
        case GUMBO_TAG_META:
            if (attribute(element, "http-equiv")
                    .compare(QLatin1String("refresh"), Qt::CaseInsensitive) == 0)
                content_.scriptsNavigate = true;
            break;
        case GUMBO_TAG_FORM:
            content_.scriptsNavigate = true;
            break;
        default:
            break;
        }
        // Handlers are tested on each element whatever its tag, so a button with
        // onclick="location.href='b.htm'" raises the flag too.
        const GumboVector& attributes = element.attributes;
        for (unsigned i = 0; i < attributes.length; ++i) {
            const auto* attr = static_cast<const GumboAttribute*>(attributes.data[i]);
            if (qstrnicmp(attr->name, "on", 2) == 0 && navigates(QString::fromUtf8(attr->value)))
                content_.scriptsNavigate = true;
        }
    }

    PageContent& content_;
};

} // namespace

QString decodePage(const QByteArray& bytes, const AnsiCodec& ansi) {
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    // Without a mark or a declaration Qt answers UTF-8; the material's pages are then in the
    // ANSI code page unless they really are UTF-8.
    const bool declared = bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
                          bytes.startsWith("\xFE\xFF") ||
                          bytes.left(1024).toLower().contains("charset");
    // A declared encoding that Qt does not know leaves the decoder invalid, and the page goes on
    // to the two attempts below.
    if (decoder.isValid() && declared) return decoder.decode(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // Qt decodes only when the result is turned into a QString, so text must not become auto, or
    // hasError would be asked too early. Shift_JIS text normally fails here: its "ア" is 83 41 in
    // hex, and 83 cannot begin a UTF-8 character.
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError()) return text;
    return ansi.decode(bytes);
}

PageContent readPage(const QString& html) {
    PageContent content;
    // Gumbo's tree points into this buffer, so it must live until the output is destroyed. The
    // walk copies what it keeps into QStrings, so content outlasts both.
    const QByteArray utf8 = html.toUtf8();
    GumboOutput* output =
        gumbo_parse_with_options(&kGumboDefaultOptions, utf8.constData(), size_t(utf8.size()));
    Walker(content).walk(output->root);
    gumbo_destroy_output(&kGumboDefaultOptions, output);
    return content;
}

} // namespace zepa
