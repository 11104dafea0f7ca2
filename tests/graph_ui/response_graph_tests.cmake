# Response graph tests
