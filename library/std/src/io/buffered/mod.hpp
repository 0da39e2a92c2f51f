// Buffering wrappers over any reader or writer.
#pragma once

#include "tarn/std/io/buffered/bufreader.hpp"
#include "tarn/std/io/buffered/bufwriter.hpp"
#include "tarn/std/io/buffered/linewriter.hpp"
