// The request handlers land here.
