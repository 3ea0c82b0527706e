on mouseUp
  puppetTransition 2, 2
  go to frame "quay" of movie "quay"
end
