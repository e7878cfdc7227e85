# Writes CHANGELOG.md as a Debian changelog, the form a package's
# changelog.gz takes:
#
#   cmake -DIN=CHANGELOG.md -DOUT=changelog -DVERSION=1.1.0 -DMAINTAINER="..." -P debian_changelog.cmake
#
# Each "## VERSION (YYYY-MM-DD)" section becomes one entry, each "- " item
# one "  * " line with its continuation lines. The newest section must be
# VERSION, so that the package and its changelog agree. An entry's time is
# midnight UTC of its date, plus an hour for each older entry of the same
# day: every entry is then later than the one before it.

# RFC 2822 date of YYYY-MM-DD at the given hour UTC.
function(rfc2822_date iso hour out)
  string(REGEX MATCH "^([0-9]+)-([0-9]+)-([0-9]+)$" _ "${iso}")
  set(y ${CMAKE_MATCH_1})
  math(EXPR m "${CMAKE_MATCH_2}")
  math(EXPR d "${CMAKE_MATCH_3}")
  # Day of the week by Sakamoto's method; 0 is Sunday.
  set(offsets 0 3 2 5 0 3 5 1 4 6 2 4)
  math(EXPR i "${m} - 1")
  list(GET offsets ${i} t)
  set(yy ${y})
  if(m LESS 3)
    math(EXPR yy "${y} - 1")
  endif()
  math(EXPR w "(${yy} + ${yy} / 4 - ${yy} / 100 + ${yy} / 400 + ${t} + ${d}) % 7")
  set(days Sun Mon Tue Wed Thu Fri Sat)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET days ${w} day_name)
  list(GET months ${i} month_name)
  if(d LESS 10)
    set(d "0${d}")
  endif()
  if(hour LESS 10)
    set(hour "0${hour}")
  endif()
  set(${out} "${day_name}, ${d} ${month_name} ${y} ${hour}:00:00 +0000" PARENT_SCOPE)
endfunction()

file(STRINGS "${IN}" lines ENCODING UTF-8)

# The dates of the entries, newest first.
set(dates "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9.]+) \\(([0-9-]+)\\)$")
    list(APPEND dates ${CMAKE_MATCH_2})
  endif()
endforeach()

set(text "")
set(entry_index 0)
set(entry_version "")
set(first_version "")
set(trailer "")
foreach(line IN LISTS lines)
  if(line MATCHES "^## ([0-9.]+) \\(([0-9-]+)\\)$")
    string(APPEND text "${trailer}")
    set(entry_version ${CMAKE_MATCH_1})
    if(first_version STREQUAL "")
      set(first_version ${entry_version})
    endif()
    # The older entries of the same day.
    set(hour 0)
    list(LENGTH dates count)
    math(EXPR older "${entry_index} + 1")
    while(older LESS count)
      list(GET dates ${older} older_date)
      if(older_date STREQUAL CMAKE_MATCH_2)
        math(EXPR hour "${hour} + 1")
      endif()
      math(EXPR older "${older} + 1")
    endwhile()
    math(EXPR entry_index "${entry_index} + 1")
    rfc2822_date(${CMAKE_MATCH_2} ${hour} date)
    string(APPEND text "lorvex (${entry_version}) unstable; urgency=medium\n\n")
    set(trailer "\n -- ${MAINTAINER}  ${date}\n\n")
  elseif(line MATCHES "^- (.*)$")
    string(APPEND text "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  (.*)$" AND NOT entry_version STREQUAL "")
    string(APPEND text "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n\n$" "\n" trailer "${trailer}")
string(APPEND text "${trailer}")
if(NOT first_version STREQUAL VERSION)
  message(FATAL_ERROR "${IN}: the newest section is '${first_version}', the project's version is ${VERSION}")
endif()
file(WRITE "${OUT}" "${text}")
