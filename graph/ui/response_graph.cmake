# Response graph sources
