# Builds the real-scale lexicon for RealLexiconTest when the word list is there and the
# lexicon is missing or older than the list or the tool; otherwise leaves it (or its absence).
#   cmake -DSOURCE=list.tsv.gz -DOUTPUT=lexicon.bin.gz -DTOOL=lexicon-build -P BuildRealLexicon.cmake
if(NOT EXISTS "${SOURCE}")
    file(REMOVE "${OUTPUT}")
    return()
endif()
if(EXISTS "${OUTPUT}" AND NOT "${SOURCE}" IS_NEWER_THAN "${OUTPUT}"
        AND NOT "${TOOL}" IS_NEWER_THAN "${OUTPUT}")
    return()
endif()
execute_process(COMMAND "${TOOL}" "${SOURCE}" "${OUTPUT}" RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    file(REMOVE "${OUTPUT}")
    message(FATAL_ERROR "lexicon-build failed on ${SOURCE}")
endif()
