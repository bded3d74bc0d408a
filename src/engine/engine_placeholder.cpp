// The database engine lands here.
