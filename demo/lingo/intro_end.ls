on exitFrame
  go to frame "arrive" of movie "quay"
end
