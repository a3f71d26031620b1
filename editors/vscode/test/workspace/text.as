string greeting = "hello";
