/* XML trees for plug-ins, which find the classes "Xml", "XmlNode", "XmlBld", "XAttr" and "Style" by
 * name. Texts are bytes; a prefix may be NULL. A `char*` result is the caller's, to be freed with
 * the runtime's allocator. Linking a node into a tree takes over the caller's reference. */
#ifndef VELTRIP_XML_H
#define VELTRIP_XML_H

#include "veltrip/object.h"

VELTRIP_BEGIN_C

VELTRIP_ENUM(XmlNodeType){XNT_CONTAINER = 0, XNT_ELEMENT = 1, XNT_TEXT = 3,
                          XNT_PI = 7,        XNT_COMMENT = 8, XNT_DECL = 9};

/* Entries stay valid until their list changes. */
typedef struct XmlAttributeRecord {
  const char* name;
  const char* value;
  const char* prefix;
} XmlAttributeRecord;

typedef struct XmlNamespaceRecord {
  const char* prefix; /* NULL for the default namespace */
  const char* uri;
} XmlNamespaceRecord;

typedef struct XmlStyleRecord {
  const char* name;
  const char* value;
} XmlStyleRecord;

/* "Xml", the document. The parsers answer NULL for a malformed text. */
enum {
  XML_NEW = GCO_CLASS_SLOTS, /* document () */
  XML_PARSE,                 /* document (stream) */
  XML_PARSE_FILE,            /* document (path) */
  XML_PARSE_RAW,             /* as the two above, keeping blanks */
  XML_PARSE_FILE_RAW,
  XML_CLASS_SLOTS
};

/* A search runs below `scope` (NULL: the root), after `start` (NULL: from the scope on). */
enum {
  XML_WRITE_NODE = GCO_INSTANCE_SLOTS, /* void (node, stream) */
  XML_WRITE,                           /* void (stream) */
  XML_WRITE_FILE,                      /* int32_t (path) */
  XML_SIZE_OF,                         /* size_t () */
  XML_FIRST_NODE,                      /* node () */
  XML_GET_ROOT,                        /* node () */
  XML_GET_DOCUMENT_ELEMENT,            /* node () */
  XML_GET_PARENT,                      /* node (node) */
  XML_GET_FIRST_CHILD,                 /* node (node) */
  XML_GET_NEXT,                        /* node (node) */
  XML_GET_PREVIOUS,                    /* node (node) */
  XML_FIND_ELEMENT_NS,                 /* node (scope, start, name, prefix) */
  XML_FIND_ELEMENT,                    /* node (scope, start, name) */
  XML_FIND_PI,                         /* node (scope, start) */
  XML_FIND_COMMENT,                    /* node (scope, start, char* text, int32_t size) */
  XML_FIND_BY_ATTRIBUTE,               /* node (scope, start, name, prefix, value or NULL) */
  XML_FIND_NAMESPACE,                  /* node (scope, start, prefix, char* uri, int32_t size) */
  XML_FIND_IF,       /* node (scope, start, int32_t (*test)(node, context), context): 0 matches */
  XML_SET_ROOT,      /* void (container) */
  XML_REMOVE,        /* void (node) */
  XML_APPEND_NODES,  /* void (target, node or container) */
  XML_INSERT_AFTER,  /* void (reference, node or container) */
  XML_INSERT_BEFORE, /* void (reference, node or container) */
  XML_CLONE_DEEP,    /* node (node), the caller's */
  XML_INSTANCE_SLOTS
};

/* "XmlNode". Each class operation takes the node's owner first. */
enum {
  XML_NODE_NEW = GCO_CLASS_SLOTS,
  XML_NODE_NEW_CONTAINER,
  XML_NODE_NEW_PI,          /* (target, text) */
  XML_NODE_NEW_ELEMENT,     /* (name, prefix) */
  XML_NODE_NEW_COMMENT,     /* (text) */
  XML_NODE_NEW_DECLARATION, /* (text) */
  XML_NODE_NEW_TEXT,        /* (text) */
  XML_NODE_CLASS_SLOTS
};

enum {
  XML_NODE_SET_NAME = GCO_INSTANCE_SLOTS, /* void (name, prefix) */
  XML_NODE_SET_PARENT,                    /* void (node) */
  XML_NODE_SET_TEXT,                      /* void (text) */
  XML_NODE_SET_CDATA,                     /* void (text) */
  XML_NODE_ADD_NAMESPACE,                 /* void (prefix, uri) */
  XML_NODE_SET_ATTRIBUTE,                 /* void (name, value, prefix) */
  XML_NODE_ADD_ATTRIBUTES,                /* void (XAttr) */
  XML_NODE_APPEND_CHILD,                  /* void (node) */
  XML_NODE_REMOVE_CHILD,                  /* void (node), which becomes the caller's */
  XML_NODE_CHILD_COUNT,                   /* int32_t () */
  XML_NODE_SIZE_OF,                       /* size_t () */
  XML_NODE_GET_OWNER,                     /* object () */
  XML_NODE_GET_PARENT,                    /* node () */
  XML_NODE_GET_FIRST_CHILD,               /* node () */
  XML_NODE_GET_NEXT,                      /* node () */
  XML_NODE_GET_TYPE,                      /* XmlNodeType () */
  XML_NODE_GET_NAME,                      /* text () */
  XML_NODE_GET_PREFIX,                    /* text () */
  XML_NODE_GET_ATTRIBUTE,                 /* const XmlAttributeRecord* (int32_t index) */
  XML_NODE_GET_NAMESPACE,                 /* const XmlNamespaceRecord* (int32_t index) */
  XML_NODE_GET_TEXT,                      /* text () */
  XML_NODE_GET_CDATA,                     /* text () */
  XML_NODE_FIND_ATTRIBUTE,                /* const XmlAttributeRecord* (name, prefix) */
  XML_NODE_HAS_ATTRIBUTE,                 /* int32_t (name, value, prefix) */
  XML_NODE_HAS_ATTRIBUTE_WORD,            /* int32_t (name, word, prefix) */
  XML_NODE_HAS_ATTRIBUTE_DASH_PREFIX,     /* int32_t (name, text, prefix) */
  XML_NODE_FIND_CHILD,                    /* node (start, name, prefix, int32_t deep) */
  XML_NODE_FIND_PATH,                     /* node ("name/name") */
  XML_NODE_FIND_CHILD_NAMED,              /* node (start, name) */
  XML_NODE_FIND_DESCENDANT,               /* node (name) */
  XML_NODE_FIND_NEXT_DESCENDANT,          /* node (start, name) */
  XML_NODE_FIND_NTH,                      /* node (name, int32_t n) */
  XML_NODE_FIND_BY_ATTRIBUTE,             /* node (name, value) */
  XML_NODE_INSTANCE_SLOTS
};

/* "XmlBld", the builder. The nodes that one builder makes hold at most 64 MB, counted as the blocks
 * that they take; a call that would go past it raises "TooLarge", and so does reading a text whose
 * tree needs more. */
enum { XML_BLD_NEW = GCO_CLASS_SLOTS /* builder (owner) */, XML_BLD_CLASS_SLOTS };

enum {
  XML_BLD_ADD_PI = GCO_INSTANCE_SLOTS, /* void (target, text) */
  XML_BLD_BEGIN_ELEMENT,               /* void (name, prefix) */
  XML_BLD_END_ELEMENT,                 /* void (name, prefix) */
  XML_BLD_ADD_NAMESPACE,               /* void (prefix, uri) */
  XML_BLD_SET_ATTRIBUTE,               /* void (name, value, prefix) */
  XML_BLD_ADD_ATTRIBUTES,              /* void (XAttr) */
  XML_BLD_ADD_TEXT,                    /* void (text) */
  XML_BLD_SET_CDATA,                   /* void (text) */
  XML_BLD_ADD_COMMENT,                 /* void (text) */
  XML_BLD_ADD_DECLARATION,             /* void (text) */
  XML_BLD_PARSE,                       /* void (stream, int32_t raw) */
  XML_BLD_PARSE_FILE,                  /* int32_t (path, int32_t raw) */
  XML_BLD_TAKE_SINGLE,                 /* node (), the caller's */
  XML_BLD_TAKE_CONTENT,                /* container (), the caller's */
  XML_BLD_DEPTH,                       /* int32_t () */
  XML_BLD_RESET,                       /* void () */
  XML_BLD_CURRENT,                     /* node () */
  XML_BLD_INSTANCE_SLOTS
};

/* "XAttr", an attribute list. */
enum { XATTR_NEW = GCO_CLASS_SLOTS, XATTR_NEW_FROM_TEXT /* (text) */, XATTR_CLASS_SLOTS };

enum {
  XATTR_SIZE_OF = GCO_INSTANCE_SLOTS, /* size_t () */
  XATTR_SET_FLAG,                     /* void (int32_t) */
  XATTR_GET_FLAG,                     /* int32_t () */
  XATTR_PARSE,                        /* void (text) */
  XATTR_SET,                          /* void (name, value) */
  XATTR_SET_NS,                       /* void (name, value, prefix) */
  XATTR_SET_OWNED,                    /* as the two above, taking over a `char*` value */
  XATTR_SET_OWNED_NS,
  XATTR_FIND,      /* const XmlAttributeRecord* (name) */
  XATTR_FIND_NS,   /* const XmlAttributeRecord* (name, prefix) */
  XATTR_REMOVE,    /* void (name) */
  XATTR_REMOVE_NS, /* void (name, prefix) */
  XATTR_CLEAR,     /* void () */
  XATTR_AT,        /* const XmlAttributeRecord* (int32_t index) */
  XATTR_FORMAT,    /* char* (int32_t index) */
  XATTR_MERGE,     /* void (XAttr) */
  XATTR_SET_STYLE, /* void (Style) */
  XATTR_INSTANCE_SLOTS
};

/* "Style", a list of CSS-like properties. */
enum {
  XML_STYLE_NEW = GCO_CLASS_SLOTS,
  XML_STYLE_NEW_FROM_STREAM, /* (stream) */
  XML_STYLE_NEW_FROM_TEXT,   /* (text, int32_t length) */
  XML_STYLE_CLASS_SLOTS
};

enum {
  XML_STYLE_PARSE = GCO_INSTANCE_SLOTS, /* void (stream) */
  XML_STYLE_PARSE_TEXT,                 /* void (text, int32_t length) */
  XML_STYLE_FORMAT,                     /* char* (int32_t indent, or -1 for one line) */
  XML_STYLE_SET_FLAG,                   /* void (int32_t) */
  XML_STYLE_GET_FLAG,                   /* int32_t () */
  XML_STYLE_SET,                        /* void (name, value) */
  XML_STYLE_GET,                        /* text (name) */
  XML_STYLE_REMOVE,                     /* void (name) */
  XML_STYLE_CLEAR,                      /* void () */
  XML_STYLE_AT,                         /* const XmlStyleRecord* (int32_t index) */
  XML_STYLE_ENTRY_TEXT,                 /* char* (int32_t index) */
  XML_STYLE_MERGE,                      /* void (Style) */
  XML_STYLE_INSTANCE_SLOTS
};

VELTRIP_END_C

#endif
