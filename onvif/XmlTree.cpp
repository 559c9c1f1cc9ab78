/*
 * Reads XML in one forward pass and builds a tree of owned nodes, giving up at the first broken
 * limit. The lookup methods return pointers into that tree, which stay valid only while the tree
 * lives and is not changed. Lookups compare local names exactly, including case.
 */
#include "onvif/XmlTree.h"

#include <QXmlStreamReader>

namespace gw::onvif {

const XmlNode* XmlNode::child(QStringView localName) const {
  for (const XmlNode& c : children)
    if (c.name == localName) return &c;
  return nullptr;
}

const XmlNode* XmlNode::find(std::initializer_list<QStringView> path) const {
  const XmlNode* at = this;
  for (QStringView step : path) {
    at = at->child(step);
    if (!at) return nullptr;
  }
  return at;
}

QString XmlNode::textAt(std::initializer_list<QStringView> path) const {
  const XmlNode* n = find(path);
  return n ? n->text : QString();
}

QString XmlNode::attribute(QStringView localName) const {
  for (const auto& [key, value] : attributes)
    if (key == localName) return value;
  return {};
}

std::vector<const XmlNode*> XmlNode::childrenNamed(QStringView localName) const {
  std::vector<const XmlNode*> out;
  for (const XmlNode& c : children)
    if (c.name == localName) out.push_back(&c);
  return out;
}

std::optional<XmlNode> parseXml(QByteArrayView input, const XmlLimits& limits) {
  if (input.size() > limits.maxBytes || input.isEmpty()) return std::nullopt;
  // Wraps the caller's bytes without copying them; they need to last only as long as this call,
  // since the nodes hold their own strings.
  QXmlStreamReader reader(QByteArray::fromRawData(input.data(), input.size()));
  reader.setNamespaceProcessing(true);
  std::optional<XmlNode> root;
  // These pointers survive the growth of the child vectors: a vector gains an element only when
  // its owner is the innermost open one, so the siblings that may move are already closed.
  std::vector<XmlNode*> open;  // the path from the root to the element being read
  int elements = 0;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::DTD:
      case QXmlStreamReader::EntityReference:
        return std::nullopt;
      case QXmlStreamReader::StartElement: {
        // The open elements are the ancestors of the new one. With a depth of 32, an element with
        // 31 ancestors passes and one with 32 is refused.
        if (++elements > limits.maxElements || int(open.size()) >= limits.maxDepth) return std::nullopt;
        XmlNode node;
        node.name = reader.name().left(limits.maxText).toString();
        node.namespaceUri = reader.namespaceUri().left(limits.maxText).toString();
        const QXmlStreamAttributes attrs = reader.attributes();
        for (qsizetype i = 0; i < attrs.size() && i < limits.maxAttributes; ++i)
          node.attributes.append({attrs[i].name().left(limits.maxText).toString(),
                                  attrs[i].value().left(limits.maxText).toString()});
        if (open.empty()) {
          if (root) return std::nullopt;  // a second root element
          root = std::move(node);
          open.push_back(&*root);
        } else {
          open.back()->children.push_back(std::move(node));
          open.push_back(&open.back()->children.back());
        }
        break;
      }
      case QXmlStreamReader::EndElement:
        if (open.empty()) return std::nullopt;
        open.back()->text = open.back()->text.trimmed();
        open.pop_back();
        break;
      case QXmlStreamReader::Characters:
        // Text can arrive in several pieces, for instance around a child element. With 2000 of
        // 2048 characters held, a further piece of 100 adds 48.
        if (!open.empty() && open.back()->text.size() < limits.maxText)
          open.back()->text.append(reader.text().left(limits.maxText - open.back()->text.size()));
        break;
      default:
        break;
    }
  }
  // A document cut off midway gives nothing, not the part read so far.
  if (reader.hasError() || !open.empty() || !root) return std::nullopt;
  return root;
}

const XmlNode* soapBody(const XmlNode& envelope) {
  if (envelope.name != QLatin1String("Envelope")) return nullptr;
  return envelope.child(u"Body");
}

}  // namespace gw::onvif
