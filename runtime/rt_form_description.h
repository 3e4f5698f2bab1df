// Short spellings for writing form descriptions: property "Name = value" pairs and their values.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include <vcl/filer.h>

namespace rt::desc {

// Pairs a property name with its value: P("Left", I(8)) describes Left = 8. The value is taken by
// copy and moved into the pair.
inline vcl::TPropertyDesc P(const std::string& name, vcl::TPropValue v) { return {name, std::move(v)}; }
inline vcl::TPropValue I(int64_t v) { return vcl::TPropValue::Integer(v); }
inline vcl::TPropValue S(const std::string& v) { return vcl::TPropValue::String(v); }
inline vcl::TPropValue B(bool v) { return vcl::TPropValue::Boolean(v); }
// Makes an identifier value, where S makes a string value; the two are different kinds.
inline vcl::TPropValue Id(const std::string& v) { return vcl::TPropValue::Ident(v); }
inline vcl::TPropValue Set(std::vector<std::string> v) { return vcl::TPropValue::Set(std::move(v)); }
inline vcl::TPropValue List(std::vector<std::string> v) { return vcl::TPropValue::List(std::move(v)); }

}  // namespace rt::desc
