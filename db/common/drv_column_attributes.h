// The repository attributes of a host column, copied out of the packed
// record so that the statement writers can take them by value.
#pragma once

#include <cstdint>

#include "db/common/catalog_records.h"

struct DrvColumnAttributes {
    char* name;
    char* label;
    char* heading;
    char* mask;
    char* pattern;
    char* initial;
    char* edit_style;
    char* comment;
    uint16_t column_number;
    int16_t label_position;
    int16_t heading_position;
    int16_t justify;
    int16_t case_;
    int16_t height;
    int16_t width;
    uint16_t bitmap;
};

inline DrvColumnAttributes drv_column_attributes(const ColumnEntry* c) {
    return {c->name,          c->label,          c->heading,          c->mask,    c->pattern, c->initial,
            c->edit_style,    c->comment,        c->column_number,    c->label_position,  c->heading_position,
            c->justify,       c->case_,          c->height,           c->width,   c->bitmap};
}
