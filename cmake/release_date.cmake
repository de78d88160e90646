# release_date_epoch(CHANGELOG VARIABLE): the time of the newest entry of a
# Debian changelog (its " -- name <mail>  Sun, 20 Dec 2026 09:00:00 +0000"
# line), in seconds since 1970, for SOURCE_DATE_EPOCH: what a build made of
# one release stamps into its packages, whenever and wherever it is made.
function(release_date_epoch changelog variable)
  file(STRINGS ${changelog} trailers REGEX "^ -- .*  ")
  list(GET trailers 0 trailer)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(NOT trailer MATCHES "  [A-Z][a-z][a-z], +([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ([0-9]+):([0-9]+):([0-9]+) ([-+])([0-9][0-9])([0-9][0-9])$")
    message(FATAL_ERROR "no date in the changelog's trailer: ${trailer}")
  endif()
  set(day ${CMAKE_MATCH_1})
  list(FIND months ${CMAKE_MATCH_2} month)
  math(EXPR month "${month} + 1")
  set(year ${CMAKE_MATCH_3})
  # "1" before each, less 100: a leading zero would not read as decimal.
  math(EXPR hour "1${CMAKE_MATCH_4} - 100")
  math(EXPR minute "1${CMAKE_MATCH_5} - 100")
  math(EXPR second "1${CMAKE_MATCH_6} - 100")
  math(EXPR zone "(1${CMAKE_MATCH_8} - 100) * 3600 + (1${CMAKE_MATCH_9} - 100) * 60")
  if(CMAKE_MATCH_7 STREQUAL "-")
    math(EXPR zone "-${zone}")
  endif()
  # Days since 1970-01-01 of the civil date (the algorithm of Howard
  # Hinnant's days_from_civil, for years after 0).
  if(month LESS_EQUAL 2)
    math(EXPR year "${year} - 1")
    math(EXPR shifted "${month} + 9")
  else()
    math(EXPR shifted "${month} - 3")
  endif()
  math(EXPR era "${year} / 400")
  math(EXPR year_of_era "${year} - ${era} * 400")
  math(EXPR day_of_year "(153 * ${shifted} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_era "${year_of_era} * 365 + ${year_of_era} / 4 - ${year_of_era} / 100 + ${day_of_year}")
  math(EXPR days "${era} * 146097 + ${day_of_era} - 719468")
  math(EXPR epoch "${days} * 86400 + ${hour} * 3600 + ${minute} * 60 + ${second} - (${zone})")
  set(${variable} ${epoch} PARENT_SCOPE)
endfunction()
