#pragma once
// libxml2, loaded when the first XML document or presentation file is read.

#include "keelbase/core/Api.h"

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlstring.h>

#include <QString>

namespace keelbase::libxml2 {

struct Functions {
    decltype(&::xmlInitParser) xmlInitParser;
    decltype(&::xmlSAXVersion) xmlSAXVersion;
    decltype(&::xmlCreatePushParserCtxt) xmlCreatePushParserCtxt;
    decltype(&::xmlCtxtUseOptions) xmlCtxtUseOptions;
    decltype(&::xmlParseChunk) xmlParseChunk;
    decltype(&::xmlStopParser) xmlStopParser;
    decltype(&::xmlFreeParserCtxt) xmlFreeParserCtxt;
    decltype(&::xmlSAX2GetLineNumber) xmlSAX2GetLineNumber;
    decltype(&::xmlSAX2GetColumnNumber) xmlSAX2GetColumnNumber;
    decltype(&::xmlReadMemory) xmlReadMemory;
    decltype(&::xmlFreeDoc) xmlFreeDoc;
    decltype(&::xmlGetIntSubset) xmlGetIntSubset;
    decltype(&::xmlDocGetRootElement) xmlDocGetRootElement;
    decltype(&::xmlGetNoNsProp) xmlGetNoNsProp;
    decltype(&::xmlStrEqual) xmlStrEqual;
    xmlFreeFunc* xmlFree;  // the library's variable, which holds its free function
};

// Loads the library once, with its parser initialised; null when it or one
// of its names is missing, with the reason in *why.
KEELBASE_API const Functions* load(QString* why = nullptr);

// The loaded functions; only after load() has answered them.
KEELBASE_API const Functions& loaded();

}  // namespace keelbase::libxml2
