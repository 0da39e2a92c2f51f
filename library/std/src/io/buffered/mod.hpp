// Buffering wrappers over any reader or writer.
#pragma once

#include "std/src/io/buffered/bufreader.hpp"
#include "std/src/io/buffered/bufwriter.hpp"
#include "std/src/io/buffered/linewriter.hpp"
