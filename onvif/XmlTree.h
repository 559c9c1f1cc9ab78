#pragma once
// A small, bounded tree of an XML document as cameras send it: element local names (namespace
// prefixes dropped, so "tds:Model" and "Model" match alike), attributes by local name, and the
// text directly inside each element. Everything a camera sends is hostile until it has passed
// through here: the input size, the depth, the number of elements and attributes and the length
// of every text are capped, and documents with a DTD are refused (no entity tricks).
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace gw::onvif {

struct XmlLimits {
  qsizetype maxBytes = 256 * 1024;
  int maxDepth = 32;
  int maxElements = 4096;
  int maxAttributes = 16;   // per element; further ones are dropped
  qsizetype maxText = 2048;  // characters per text or attribute value; longer ones are cut
};

struct XmlNode {
  QString name;  // local name
  QString namespaceUri;
  QList<std::pair<QString, QString>> attributes;  // local name, value
  QString text;                                    // text directly inside, trimmed
  std::vector<XmlNode> children;

  // The first child with this local name, or null.
  const XmlNode* child(QStringView localName) const;
  // The first element along the path of local names below this one, or null.
  const XmlNode* find(std::initializer_list<QStringView> path) const;
  // The text at the path, or "" when it is absent.
  QString textAt(std::initializer_list<QStringView> path) const;
  QString attribute(QStringView localName) const;
  // Every child with this local name.
  std::vector<const XmlNode*> childrenNamed(QStringView localName) const;
};

// The document's root element, or nothing when the input is not well-formed XML within the
// limits.
std::optional<XmlNode> parseXml(QByteArrayView input, const XmlLimits& limits = {});

// The Body element of a SOAP envelope (either SOAP version), or null.
const XmlNode* soapBody(const XmlNode& envelope);

}  // namespace gw::onvif
