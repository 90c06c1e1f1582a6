# Read by cpack for each package it makes. CPack's archive writers stamp every
# entry with SOURCE_DATE_EPOCH: the commit's date, fixed at configure time.
set(ENV{SOURCE_DATE_EPOCH} "${CPACK_DRAVEX_SOURCE_DATE_EPOCH}")
