// The ORB layer lands here.
