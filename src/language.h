// The languages in which the tool's explanations are written for a reader.
#ifndef FDPRESERVE_LANGUAGE_H_
#define FDPRESERVE_LANGUAGE_H_

// Languages of the texts shown to a reader; the output file has none.
enum class Language { kEnglish, kHungarian };

#endif  // FDPRESERVE_LANGUAGE_H_
