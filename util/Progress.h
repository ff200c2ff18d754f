#pragma once

#include <functional>

// Called once per step of a long job (lexicon load, thesaurus load). Takes no
// arguments: the caller counts the calls itself. An empty function means "no progress".
using ProgressFunction = std::function<void()>;
