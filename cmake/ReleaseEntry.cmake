# The top entry of debian/changelog, the release being built: sets XA_RELEASE_VERSION and
# XA_RELEASE_DATE (YYYY-MM-DD, the date the manual pages carry). The version of record is the
# project's; the changelog must name the same one, and CI fails when it does not.
set(xa_changelog ${PROJECT_SOURCE_DIR}/debian/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${xa_changelog})
file(READ ${xa_changelog} xa_changelog_text)

# "xattr-tools (0.1.0) unstable; urgency=medium" on the first line.
if(NOT xa_changelog_text MATCHES "^[a-z0-9][a-z0-9.+-]* \\(([^)]+)\\)")
  message(FATAL_ERROR "${xa_changelog}: no version on its first line")
endif()
set(XA_RELEASE_VERSION ${CMAKE_MATCH_1})

# " -- Name <address>  Fri, 18 Dec 2026 12:00:00 +0000", the first entry's trailer line.
if(NOT xa_changelog_text MATCHES "\n -- [^\n]*  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
  message(FATAL_ERROR "${xa_changelog}: no date in the trailer line of its first entry")
endif()
set(xa_day ${CMAKE_MATCH_1})
set(xa_month_name ${CMAKE_MATCH_2})
set(xa_year ${CMAKE_MATCH_3})
set(xa_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
list(FIND xa_months ${xa_month_name} xa_month)
if(xa_month LESS 0)
  message(FATAL_ERROR "${xa_changelog}: no month called ${xa_month_name}")
endif()
math(EXPR xa_month "${xa_month} + 1")
if(xa_month LESS 10)
  set(xa_month 0${xa_month})
endif()
if(xa_day MATCHES "^[0-9]$")
  set(xa_day 0${xa_day})
endif()
set(XA_RELEASE_DATE ${xa_year}-${xa_month}-${xa_day})

if(NOT XA_RELEASE_VERSION STREQUAL PROJECT_VERSION)
  message(WARNING "debian/changelog's top entry is ${XA_RELEASE_VERSION}, the project is "
                  "${PROJECT_VERSION}: a release names its version in both")
endif()
